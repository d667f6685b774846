#pragma once
// What the guide's runnable samples share: their page reports what it saw through Report.Line,
// which prints it, and ends with Report.Done, which closes the window so that the program ends.

#include <cstdio>
#include <string>

#include "quorin/quorin.h"

struct Report {
  void Line(std::string line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  void Done() { runtime->Window.Close(); }
  quorin::Error QuorinInit(quorin::runtime::Runtime* rt) {
    runtime = rt;
    return {};
  }
  quorin::runtime::Runtime* runtime = nullptr;
};
QUORIN_METHODS(Report, Line, Done, QuorinInit)
