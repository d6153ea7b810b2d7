// The two ways control leaves a tool early. Neither derives from
// std::exception, so a handler for library errors never catches them by
// accident; nothing in the program may catch them with catch (...).
#pragma once

namespace pictra {

// Thrown by the escape action: unwinds to the recovery point of `level`.
struct EscapeUnwind {
  int level;
};

// Thrown by shutdown(code) once its first step has run: unwinds to
// run_program, which finishes the clean-up and returns the code.
struct ProgramExit {
  int code;
};

}  // namespace pictra
