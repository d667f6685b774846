#pragma once
// The script texts through which the web-view renderer calls the page runtime's entry points, and
// the text helpers they need.

#include <string>
#include <string_view>
#include <vector>

namespace quorin::renderer {

// Makes text a valid body for a single-quoted script string: backslash, ', line feed and carriage
// return are escaped; nothing else is.
std::string escapeJS(std::string_view text);

// The first 45 characters, followed by "..." when the text is longer than 45 bytes.
std::string excerpt(std::string_view text);

// "window.quorin._.NewBinding('<name>');"
std::string bindingScript(std::string_view name);
// "window.quorin._.Callback('<response>');"
std::string callbackScript(std::string_view response);
// "window.quorin._.Notify('<name>',<dataString>)"; the name is escaped as by escapeJS, the data
// is already a JSON string literal.
std::string notifyScript(std::string_view name, std::string_view dataString);
// "quorin._.AddScript('<escapedScript>', '<id>')"
std::string addScriptScript(std::string_view escapedScript, std::string_view id);

// One script running each of `scripts` in order, each in its own try/catch so that one that throws
// stops none of the others: "try{<script>}catch(e){}" per script, each on a line of its own, except
// that Callback scripts in a row go together as "try{window.quorin._.Callbacks('<response>,...')}
// catch(e){}", one text with a comma between the responses, which guards each response alone.
std::string batchScript(const std::vector<std::string>& scripts);

// Whether the Callback script of `response` may share a batch: a hex text (the dispatcher's form)
// cannot break out of its string literal. Anything else runs alone, where a broken script harms
// only itself.
bool batchableResponse(std::string_view response);
// Whether the Notify script of an event named `name` may share a batch: escapeJS keeps the literal
// whole, but a NUL byte would end the whole script text and ill-formed UTF-8 would void it.
bool batchableEventName(std::string_view name);

}  // namespace quorin::renderer
