// Builds one indexed text file of the system directory from its sources:
//
//   msggen console OUT SOURCE...   prtstrng.err
//   msggen prompt  OUT SOURCE...   prompt.err
//   msggen help    OUT SOURCE...   a help file (*.DOC or *.DOX)
//
// The entries of all sources go into OUT in the order given. Any fault in a
// source fails the build with its file and line; OUT is then not written.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/message_file.hpp"

namespace {

using pictra::msgfile::Kind;

bool parse_kind(const std::string& s, Kind& kind) {
  if (s == "console") kind = Kind::console;
  else if (s == "prompt") kind = Kind::prompt;
  else if (s == "help") kind = Kind::help;
  else return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Kind kind;
  if (argc < 4 || !parse_kind(argv[1], kind)) {
    std::fprintf(stderr, "usage: msggen console|prompt|help OUT SOURCE...\n");
    return 2;
  }
  const std::string out_path = argv[2];
  try {
    std::vector<pictra::msgfile::Entry> entries;
    for (int i = 3; i < argc; ++i) {
      std::ifstream in(argv[i], std::ios::binary);
      if (!in) throw pictra::msgfile::SourceError(std::string(argv[i]) + ": cannot be read");
      std::ostringstream text;
      text << in.rdbuf();
      auto part = pictra::msgfile::parse_source(text.str(), argv[i]);
      entries.insert(entries.end(), part.begin(), part.end());
    }
    pictra::msgfile::check_entries(entries, kind);
    const std::string file = pictra::msgfile::build_file(entries, kind);
    const std::string temp = out_path + ".new";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(file.data(), static_cast<std::streamsize>(file.size()));
      if (!out.flush()) throw pictra::msgfile::SourceError(temp + ": cannot be written");
    }
    if (std::rename(temp.c_str(), out_path.c_str()) != 0)
      throw pictra::msgfile::SourceError(out_path + ": cannot be written");
  } catch (const pictra::msgfile::SourceError& e) {
    std::fprintf(stderr, "msggen: %s\n", e.what());
    return 1;
  }
  return 0;
}
