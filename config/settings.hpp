// The program's lasting settings, each with its built-in default. The
// settings file only overrides these; whatever reads DEFAULT.SET fills the
// same record, so every reader of a setting looks here.
#pragma once

#include <cstdint>
#include <string>

namespace pictra {

struct Settings {
  // String settings (capacities as the file allows them).
  std::string files;             // data directory: prefix of the artist's files (39)
  std::string fonts;             // fonts directory (39)
  std::string name = "DEFAULT";  // picture name (9)
  std::string ctool = "pen";     // function name of the start-up tool (15)
  std::string label = "Velo Minx Pictra file.";  // label of saved pictures (38)
  std::string scandev = "DEV7";  // scanner device name (9)

  // Colour settings: packed 32-bit colours.
  std::int32_t color = 15;  // current colour
  std::int32_t bcol = 0;    // background colour
  std::int32_t tcol = 15;   // test colour
  std::int32_t mcol = 0;    // colour of the mask overlay

  // Number settings (16-bit signed in the file).
  // Negative: no serial port set-up; the tablet is a driver built into the
  // program (tablet.ovr), so that is the default here.
  int com = -1;
  int aspx = 17;
  int aspy = 20;
  int size = -1;  // size made current at start-up; -1 keeps the built-in one
  int padx1 = 100;
  int pady1 = 100;
  int padx2 = 2000;
  int pady2 = 2000;
  int bell = 1;
  int test = 2;  // mask mode
  int draw = 2;  // draw mode
  int move = 6;
  int xpar = 0;
  int depth = 0;
  int palx = 0;
  int paly = 0;
  int curs = 0;
  int curd = 1;
  int step = 1;
  int prcnt = 0;
  int line = 10;   // text-screen colour of frames and titles
  int text = 7;    // normal text colour
  int brite = 10;  // bright colour
  int bad = 12;    // error colour
  int buffers = 0;
  int stmptog = 0;
  int padxmax = 2200;
  int padymax = 2200;
  int btype = 0;
  int tapecom = 0;

  // Not kept in the file: the pause before each stroke, in hundredths
  // (set by the throttle tool).
  int throttle = 0;
};

}  // namespace pictra
