#pragma once
// One instance of an application per desktop session, through the session bus: the first start
// owns the bus name the application chose (AppConfig.SingleInstanceID) and serves a small method
// there; a later start finds the name owned, hands its arguments to that method and ends.
// Toolkit-free. Main thread only.
//
// Decisions where the behaviour leaves room:
// - The name must be a reverse-DNS bus name ("org.example.Editor": two or more elements of
//   letters, digits, "_" and "-", none beginning with a digit); any other is a start error.
// - No session bus, or a bus that refuses the name: a warning, and the start runs as a normal
//   instance without the guard.
// - The arguments travel as bytes: any argument, UTF-8 or not, arrives; the first instance
//   reads each as UTF-8, with U+FFFD for what is not.
// - A running instance that does not answer within 5 s fails the second start (an error: the
//   arguments were not handed over).

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quorin/lib/core/error.h"
#include "quorin/lib/logger/custom.h"

namespace quorin::app {

// No error when `id` can be the application's bus name.
Error CheckSingleInstanceID(std::string_view id);

class SingleInstance {
 public:
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Called on the main thread, while its main loop runs, with the arguments of each later start.
  using OnArguments = std::function<void(std::vector<std::string> arguments)>;

  struct Outcome {
    // Null when this start is not the first: its arguments were handed over and it should end.
    // Also null for a normal instance without a bus (`first` is then true).
    std::unique_ptr<SingleInstance> guard;
    bool first = true;
  };
  // Claims the name, or hands `arguments` to the process that holds it.
  static std::expected<Outcome, Error> Claim(const std::string& id,
                                             const std::vector<std::string>& arguments,
                                             OnArguments onArguments,
                                             std::shared_ptr<logger::CustomLogger> log);

  struct State;  // the bus and the served object; the method's handler sees it

 private:
  explicit SingleInstance(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace quorin::app
