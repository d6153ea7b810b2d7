// The `_polyh` group's tools that load, save and delete outline groups
// (outline/groups.hpp holds the groups):
//
//   ldplyh   loads an outline file (PGN); with groups already there, a press
//            on text line 0 or 1 of "~plyfila" drops them first. A file that
//            reads wrong is reported; the groups it held whole are loaded,
//            and the old groups are dropped only when something was read.
//   savplyh  saves every group as an outline file.
//   ldvxgrp  loads a vector file (VEX) as one new group: each polygon
//            record an outline filled in its colour (interior COLOR,
//            outline OFF, aliasing on, outline and shadow colours its
//            colour). A record whose scale is finer than 1/10 has its
//            points rescaled to the scale 100/1000.
//   savxgrp  writes every group to a vector file: each outline is rendered
//            with vector capture on, so each pass becomes a record of its
//            placed points at the scale 1/1.
//   savflb   stores outlines of a picked group as letters of USERFONT.FLB
//            (outline/user_font.hpp).
//   delplyh  shows the groups one by one: a press on an outline of the group
//            shown picks it, and the press after that deletes it, unless it
//            is again on an outline (the group stays) or on text line 6,
//            which deletes every group, as it does at any time; text line 8
//            ends, other presses show the next group.
//
// Every file is read whole into memory (opened for reading only) and
// closed before the tool goes on; every save goes through SaveFile.
#pragma once

#include <string_view>

namespace pictra {

class Context;

void ldplyh(Context& ctx);
void savplyh(Context& ctx);
void ldvxgrp(Context& ctx);
void savxgrp(Context& ctx);
void savflb(Context& ctx);
void delplyh(Context& ctx);

// The script behaviour of the tools that work on the groups (`unfold`,
// `choke`, `twnhalo` run it first), so that a played script finds the
// groups the recording had. Recording: " *halotogl 1 " and the groups
// saved to a chosen outline file ("~plyfilj"), or, without groups,
// " *halotogl 0 " and an outline file chosen and loaded ("~plyfilb"); the
// file's name follows as "*f". Playback: the tag, the flag and the file's
// name are read, every group is dropped and the file is loaded; a file
// that cannot be opened ("~open"), reads wrong, or gives no group ("~plyha")
// is a script error. Nothing happens outside scripts. `load_title` is the
// file question of the load ("~tweenn" for twnhalo).
void halotogl(Context& ctx, std::string_view load_title = "~plyfilb");

}  // namespace pictra
