// The program's command line, run as a process: the usage and version,
// wrong options, a headless run whose script is missing, and the PNG
// files of --snapshot and --export.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/png.hpp"
#include "image/tests/tga_helpers.hpp"
#include "image/tga.hpp"
#include "platform/dos.hpp"

namespace pictra::app {
namespace {

namespace fs = std::filesystem;

// Most tests here run the built program through the shell in a temporary directory of their own,
// then judge it by its exit code, its captured output and the files it leaves. run_pictra fills a
// Ran for them, and slurp reads back both the captured streams and the pictures. Pictures are
// compared byte for byte with a second source: the PPM, our own encoder, or Python's imaging
// library where it is installed. The sound probe is called directly instead, on a made-up
// environment and a made-up root directory. The last test takes its replay script out of the
// documentation.
struct Ran {
  int code = -1;
  std::string out, err;
};

// A file that cannot be opened reads as an empty string, so an empty result does not prove that
// the file exists.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Runs the program in `dir` with the arguments (already quoted).
Ran run_pictra(const fs::path& dir, const std::string& args) {
  // The cd comes first, so relative names in the arguments, and out.txt and err.txt, belong to
  // dir. A relative PICTRA_BINARY would be looked up from there too. The single quotes keep paths
  // with spaces whole, but a path must not hold a single quote itself.
  const std::string cmd = "cd '" + dir.string() + "' && SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '" +
                          PICTRA_BINARY + "' " + args + " >out.txt 2>err.txt";
  const int status = std::system(cmd.c_str());
  Ran r;
  // Only a shell that exited normally gives a code; any other status becomes -1, which no exit
  // code from 0 to 255 can equal.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(dir / "out.txt");
  r.err = slurp(dir / "err.txt");
  return r;
}

// The RGB bytes of a PNG file as Python's imaging library reads it, which
// must find it an RGB picture; nothing without the library.
std::optional<std::string> pil_rgb(const fs::path& png) {
  // The second interpreter gets its turn when the first one on the PATH is missing or lacks the
  // library.
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    const std::string cmd = std::string(python) +
                            " -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                            "assert im.mode == \"RGB\"; sys.stdout.buffer.write(im.tobytes())' '" +
                            png.string() + "' 2>/dev/null";
    if (std::FILE* p = popen(cmd.c_str(), "r")) {
      // Declared inside the loop, so that what a failed interpreter printed is not put before the
      // next one's bytes.
      std::string out;
      char buf[65536];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      // The bytes count only if the script ran to its end: a failed import or assertion exits
      // nonzero. The pipe is read to its end before pclose, so the child never waits on a full
      // pipe.
      if (pclose(p) == 0) return out;
    }
  }
  return std::nullopt;
}

TEST(CommandLine, HelpVersionAndWrongOptions) {
  testing::TempDir dir;
  const Ran help = run_pictra(dir.path, "--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("usage: pictra"), std::string::npos);
  EXPECT_NE(help.out.find("--snapshot"), std::string::npos);
  EXPECT_EQ(help.err, "");
  const Ran version = run_pictra(dir.path, "--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "Pictra 3.40\n");
  // --sys is wrong here because its directory is missing. A wrong command line exits with 2 and
  // keeps stdout empty, while a run that fails later exits with 1.
  for (const char* wrong : {"--bogus", "-x", "--sys"}) {
    const Ran r = run_pictra(dir.path, wrong);
    EXPECT_EQ(r.code, 2) << wrong;
    EXPECT_EQ(r.out, "") << wrong;
    EXPECT_NE(r.err.find(std::string("pictra: ")), std::string::npos) << wrong;
    EXPECT_NE(r.err.find("usage: pictra"), std::string::npos) << wrong;
  }
}

// The child inherits the environment of the tests, so this case counts on OKUSYS being unset
// there. The message is expected on stdout, not on stderr.
TEST(CommandLine, WithoutASystemDirectoryTheMessageSaysHowToNameOne) {
  testing::TempDir dir;
  const Ran r = run_pictra(dir.path, "--headless");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("--sys DIR or the OKUSYS environment variable"), std::string::npos) << r.out;
}

TEST(CommandLine, AHeadlessRunOfAMissingScriptFails) {
  testing::TempDir dir;
  const Ran r = run_pictra(dir.path, "--headless --sys '" + std::string(PICTRA_SYS_DIR) + "' --snapshot x.png NOSUCH.ANM");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("NOSUCH.ANM cannot be opened"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir.path / "x.png"));
}

// The demo played headless from a directory of its own, as the README
// shows it: the PNG snapshot is the PPM one.
TEST(CommandLine, ThePngSnapshotIsThePpmOne) {
  testing::TempDir dir;
  const std::string sys = PICTRA_SYS_DIR;
  const std::string common = "--headless --sys '" + sys + "' '" + sys + "/DEMO.ANM'";
  ASSERT_EQ(run_pictra(dir.path, common + " --snapshot out.ppm").code, 0);
  const Ran r = run_pictra(dir.path, common + " --snapshot out.png");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  const std::string ppm = slurp(dir.path / "out.ppm");
  // Only the width is pinned; the height may change without touching this test.
  const std::string head = "P6\n512 ";
  ASSERT_EQ(ppm.compare(0, head.size(), head), 0);
  // The pixels begin after the maximum value that ends the PPM header: find gives the start of
  // "255\n", and 4 is its length.
  const std::string pixels = ppm.substr(ppm.find("255\n") + 4);
  ASSERT_EQ(slurp(dir.path / "out.png").compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
  const auto rgb = pil_rgb(dir.path / "out.png");
  // The runs and the PNG signature have been checked by now; skipping leaves out the pixel
  // comparison and the count below.
  if (!rgb) GTEST_SKIP() << "no Python with the imaging library to read the PNG";
  // A plain comparison keeps a mismatch from printing both pictures in full.
  EXPECT_TRUE(*rgb == pixels);
  // Two black pictures would also be equal, so something must be painted. This counts colour
  // bytes, not pixels: a white pixel adds 3.
  int lit = 0;
  for (unsigned char c : pixels) lit += c != 0;
  EXPECT_GT(lit, 100) << "the demo paints";
}

TEST(CommandLine, ExportTurnsASavedPictureIntoPng) {
  testing::TempDir dir;
  testing::Picture p(70, 30);
  testing::fill_runs(p, 4);
  platform::Dos dos;
  tga::WriteSettings s;
  s.image_type = tga::kRunLength;
  ASSERT_EQ(tga::save_tga(dos, (dir.path / "PIC.TGA").string(), 70, 30, tga::rows_of(p.image), s),
            tga::WriteStatus::kWritten);
  const Ran r = run_pictra(dir.path, "--export PIC.TGA pic.png");
  ASSERT_EQ(r.code, 0) << r.err;
  std::string want;
  // PNG stores its top row first and the picture's rows count from the bottom, so row 29 is
  // written first and row 0 last. The result is 70 * 30 * 3 = 6300 bytes.
  for (int t = 29; t >= 0; --t) {
    for (int x = 0; x < 70; ++x) {
      const std::uint32_t px = p.at(x, t);
      // The casts keep the low byte of each shift: 0x123456 gives 0x12, 0x34, 0x56, in the order
      // red, green, blue.
      want += static_cast<char>(px >> 16);
      want += static_cast<char>(px >> 8);
      want += static_cast<char>(px);
    }
  }
  // Our own encoder gives the same file for the same pixels.
  const auto encoded = encode_png(70, 30, reinterpret_cast<const std::uint8_t*>(want.data()));
  ASSERT_TRUE(encoded.has_value());
  EXPECT_TRUE(slurp(dir.path / "pic.png") == *encoded);
  // The encoder's own output cannot show that others can read it; this independent reading does,
  // where the library is present.
  if (const auto rgb = pil_rgb(dir.path / "pic.png")) {
    EXPECT_TRUE(*rgb == want);
  }

  const Ran missing = run_pictra(dir.path, "--export NONE.TGA x.png");
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("cannot open NONE.TGA"), std::string::npos) << missing.err;
  // Forty bytes are more than the 18-byte header of a TGA, so a whole header can be read and the
  // export must still fail.
  testing::write_file(dir.path / "JUNK.TGA", std::vector<std::uint8_t>(40, 7));
  const Ran junk = run_pictra(dir.path, "--export JUNK.TGA x.png");
  EXPECT_EQ(junk.code, 1);
  // Both failed exports named x.png, so this covers the two of them.
  EXPECT_FALSE(fs::exists(dir.path / "x.png"));
}

}  // namespace
}  // namespace pictra::app

#include <map>

#include "app/sound_probe.hpp"

namespace pictra::app {
namespace {

// Builds an environment from a single variable, so that each expectation below depends on that
// variable alone.
platform::Environment env_of(const std::string& name, const std::string& value) {
  return platform::Environment(std::map<std::string, std::string>{{name, value}});
}

// The order of the steps matters: each source of sound is tried while the others are absent. The
// probe looks for its paths below the root it is given, so /run/user/1000 means the directory made
// here and not the machine's own.
TEST(SoundProbe, SoundIsThereWithACardOrAServerOrADriverChosen) {
  testing::TempDir root;
  const std::filesystem::path run = root.path / "run" / "user" / "1000";
  std::filesystem::create_directories(run / "pulse");
  platform::Environment none;
  const platform::Environment session = env_of("XDG_RUNTIME_DIR", "/run/user/1000");
  EXPECT_FALSE(sound_output_present(none, root.path));
  EXPECT_FALSE(sound_output_present(session, root.path)) << "a folder without the server's socket";
  EXPECT_TRUE(sound_output_present(env_of("SDL_AUDIODRIVER", "dummy"), root.path));
  EXPECT_TRUE(sound_output_present(env_of("PULSE_SERVER", "unix:/x"), root.path));
  // An empty ordinary file is enough; the probe is not expected to connect to it.
  testing::write_file(run / "pipewire-0", {});
  EXPECT_TRUE(sound_output_present(session, root.path));
  // Removed first, so that only the sound device directory can account for the last answer, which
  // needs no variable either.
  std::filesystem::remove(run / "pipewire-0");
  std::filesystem::create_directories(root.path / "dev" / "snd");
  EXPECT_TRUE(sound_output_present(none, root.path));
}

}  // namespace
}  // namespace pictra::app

namespace pictra::app {
namespace {

// The example of docs/replay.md plays to its end through the shipped menu.
TEST(Docs, TheReplayExamplePlaysThroughTheShippedMenu) {
  std::ifstream doc(std::string(PICTRA_SOURCE_DIR) + "/docs/replay.md");
  std::string line, example;
  bool in_example = false;
  while (std::getline(doc, line)) {
    // From the heading on, lines indented by four spaces are collected without the indent. Prose
    // before the first of them is passed over, blank lines are dropped, and the first other line
    // after the example ends it.
    if (line == "## Example") in_example = true;
    else if (in_example && line.rfind("    ", 0) == 0) example += line.substr(4) + "\n";
    else if (in_example && !example.empty() && !line.empty()) break;
  }
  // Also stops the test when the document cannot be opened or its heading has changed, since the
  // example is then empty.
  ASSERT_NE(example.find("press-label"), std::string::npos);
  testing::TempDir dir;
  testing::write_file(dir.path / "demo.rpl", std::vector<std::uint8_t>(example.begin(), example.end()));
  const Ran r = run_pictra(dir.path, "--headless --sys '" + std::string(PICTRA_SYS_DIR) + "' --replay demo.rpl");
  EXPECT_EQ(r.code, 0) << r.out << r.err;
}

}  // namespace
}  // namespace pictra::app
