/*
 * Runs a table of policies through WithNonce with the nonce "N" and compares the whole text, so
 * order and spacing count too.
 */
#include "quorin/lib/files/content_security_policy.h"

#include <gtest/gtest.h>

namespace quorin::files {
namespace {

// In "case and blanks" the doubled semicolon leaves an empty directive, which is dropped, and the
// two derived directives follow frame-ancestors. In "elem forms" there is no default-src, so no
// script-src or style-src is added.
TEST(WithNonce, AllowsTheFrameworksScriptsAndStylesWhereThePolicyRestrictsThem) {
  struct Case {
    const char* name;
    const char* policy;
    const char* want;
  } cases[] = {
      {"empty", "", ""},
      {"default only", "default-src 'self'",
       "default-src 'self'; script-src 'self' 'nonce-N'; style-src 'self' 'nonce-N'"},
      {"script-src given", "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'",
       "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'nonce-N'; style-src 'self' 'nonce-N'"},
      {"none", "script-src 'none'", "script-src 'nonce-N'"},
      {"inline allowed stays", "style-src 'self' 'unsafe-inline'",
       "style-src 'self' 'unsafe-inline'"},
      {"inline with a hash gets the nonce", "script-src 'unsafe-inline' 'sha256-abc'",
       "script-src 'unsafe-inline' 'sha256-abc' 'nonce-N'"},
      {"elem forms",
       "script-src-elem 'self'; img-src data:", "script-src-elem 'self' 'nonce-N'; img-src data:"},
      {"nothing about scripts", "img-src 'self'", "img-src 'self'"},
      {"case and blanks", "  DEFAULT-SRC 'self' ;; frame-ancestors 'none' ",
       "default-src 'self'; frame-ancestors 'none'; script-src 'self' 'nonce-N'; style-src 'self' 'nonce-N'"},
  };
  for (const auto& c : cases) {
    // Names the case in a failure, since all of them share one check.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WithNonce(c.policy, "N"), c.want);
  }
}

}  // namespace
}  // namespace quorin::files
