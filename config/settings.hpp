// The program's lasting settings, each with its built-in default. The
// settings file only overrides these; whatever reads DEFAULT.SET fills the
// same record, so every reader of a setting looks here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pictra {

// The most characters each string setting holds. The directories hold a
// path as long as the host takes (with its closing separator); a longer
// one is refused rather than cut, since a cut one names another place.
constexpr std::size_t kFilesCapacity = 1023;
constexpr std::size_t kFontsCapacity = 1023;
constexpr std::size_t kNameCapacity = 8;  // a DOS file name without its extension
constexpr std::size_t kCtoolCapacity = 15;
constexpr std::size_t kLabelCapacity = 38;
constexpr std::size_t kScandevCapacity = 9;

struct Settings {
  // String settings.
  std::string files;             // data directory: prefix of the artist's files; empty: the current directory
  std::string fonts;             // fonts directory
  std::string name = "DEFAULT";  // picture name, the default file name
  std::string ctool = "pen";     // function name of the start-up tool
  std::string label = "Velo Minx Pictra file.";  // label of saved pictures
  std::string scandev = "DEV7";  // scanner device name

  // Colour settings: packed 32-bit colours.
  std::int32_t color = 15;  // current colour
  std::int32_t bcol = 0;    // background colour
  std::int32_t tcol = 15;   // test colour
  std::int32_t mcol = 0;    // colour of the mask overlay

  // Number settings (16-bit signed in the file).
  // Negative: no serial port set-up; the tablet is a driver built into the
  // program (tablet.ovr), so that is the default here.
  int com = -1;   // tablet port: 0 search, 1-4 COM1-COM4, other positive a base address
  int aspx = 17;  // pixel aspect ratio, horizontal term
  int aspy = 20;  // pixel aspect ratio, vertical term
  int size = -1;  // size made current at start-up; -1 keeps the built-in one
  int padx1 = 100;  // tablet calibration: raw values at the picture's edges
  int pady1 = 100;
  int padx2 = 2000;
  int pady2 = 2000;
  int bell = 1;   // 1: feedback and mode-switch beeps sound
  int test = 2;   // mask mode
  int draw = 2;   // draw mode
  int move = 6;   // move mode
  int xpar = 0;   // transparency, percent
  int depth = 0;
  int palx = 0;   // palette window position
  int paly = 0;
  int curs = 0;   // 1: a custom cursor is used, kept in custom.cur
  int curd = 1;   // 1: the cursor shows as soon as the program waits for a press
  int step = 1;   // colour step
  int prcnt = 0;  // 1: colour readouts in percent
  int line = 10;   // text-screen colour of frames and titles
  int text = 7;    // normal text colour
  int brite = 10;  // bright colour
  int bad = 12;    // error colour
  int buffers = 0;  // image buffers made at start-up
  int stmptog = 0;  // a switch of the painting tools, only kept in the file
  int padxmax = 2200;  // the tablet's raw extent found by the last calibration
  int padymax = 2200;
  int btype = 0;    // only kept in the file
  int tapecom = 0;  // tape controller serial port
  int undos = 64;    // the most actions the undo journal keeps; 0: no undo
  int undomb = 256;  // the most megabytes of pictures it keeps

  // Not kept in the file.
  int throttle = 0;            // the pause before each stroke, in hundredths
  std::string previous_files;  // the data directory before the last change (F5 swaps them)

  friend bool operator==(const Settings&, const Settings&) = default;
};

}  // namespace pictra
