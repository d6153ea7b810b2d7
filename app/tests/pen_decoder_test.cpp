// The pen decoder on a tablet's devices and events as xinput prints them
// (app/tests/fixtures/xi2_pen.txt), and the mouse state they give.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/pen_decoder.hpp"
#include "app/tablet_x11.hpp"
#include "app/window.hpp"

namespace pictra::app {
namespace {

// A text recording is turned into a device list and a series of events, each paired with the
// decoder state expected after it. The stroke test builds one decoder from the devices and feeds
// it the events in file order, because the decoder keeps its state from one event to the next.
// Each state it accepts is then applied to one mouse state, which is checked as well. The second
// test needs no recording and checks the pressure scale by itself.
struct Expectation {
  int line = 0;
  bool ignored = false;
  bool near = false, tip = false, lower = false, upper = false;
  int pressure = 0;
  double x = 0, y = 0;
};

// The events stay in file order. An event gets in only through the EXPECT line that follows it;
// one without such a line is dropped.
struct Recording {
  std::vector<InputDevice> devices;
  std::vector<std::pair<DeviceEvent, Expectation>> events;
};

// Strips leading blanks only; trailing ones stay, and a line of nothing but blanks becomes empty.
std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(" \t");
  return a == std::string::npos ? "" : s.substr(a);
}

// Reads line by line, with the flags telling which block a line belongs to. Lines that no branch
// knows are passed over, so the printed text can stay as it is.
Recording read_recording(const std::string& path) {
  Recording r;
  std::ifstream in(path);
  // An ASSERT cannot be used in a function that returns a value. A missing file gives an empty
  // recording, which the caller's device count then stops.
  EXPECT_TRUE(in) << path;
  std::string raw;
  DeviceEvent event;
  bool in_event = false, in_valuators = false;
  int valuator = -1;
  for (int n = 1; std::getline(in, raw); ++n) {
    const std::string line = trimmed(raw);
    if (line.empty() || line[0] == '#') continue;
    if (const auto at = raw.find("\tid="); at != std::string::npos) {
      InputDevice d;
      // The number starts 4 characters after the tab, past "id=", and stoi stops at the first
      // character that is no digit.
      d.id = std::stoi(raw.substr(at + 4));
      d.slave = raw.find("[slave") != std::string::npos;
      r.devices.push_back(d);
    } else if (line.rfind("Detail for Valuator ", 0) == 0) {
      valuator = std::stoi(line.substr(20));
      // Valuator lines belong to the device read last, so a device line must come before them, and
      // the label and range lines must follow their valuator.
      r.devices.back().valuators.push_back({valuator, "", 0, 0});
    } else if (line.rfind("Label: ", 0) == 0) {
      r.devices.back().valuators.back().label = line.substr(7);
    } else if (line.rfind("Range: ", 0) == 0) {
      std::istringstream s(line.substr(7));
      std::string dash;
      s >> r.devices.back().valuators.back().min >> dash >> r.devices.back().valuators.back().max;
    } else if (line.rfind("EVENT type ", 0) == 0) {
      // Starting afresh keeps the valuators and the button of the event before out of this one.
      event = DeviceEvent{};
      const int type = std::stoi(line.substr(11));
      // Types 4 and 5 are XInput 2's button press and release; any other type is taken as motion.
      event.kind = type == 4 ? DeviceEvent::kButtonPress : type == 5 ? DeviceEvent::kButtonRelease : DeviceEvent::kMotion;
      in_event = true;
      in_valuators = false;
    } else if (line.rfind("PROXIMITY ", 0) == 0) {
      event = DeviceEvent{};
      std::istringstream s(line.substr(10));
      std::string what, word;
      s >> what >> word >> event.deviceid;
      // A proximity line names one device, which stands for both the device and the source.
      event.sourceid = event.deviceid;
      event.kind = what == "in" ? DeviceEvent::kProximityIn : DeviceEvent::kProximityOut;
      in_event = true;
    } else if (in_event && line.rfind("device: ", 0) == 0) {
      // The number in parentheses is the source: "device: 2 (12)" gives device 2 and source 12.
      std::sscanf(line.c_str(), "device: %d (%d)", &event.deviceid, &event.sourceid);
    } else if (in_event && line.rfind("detail: ", 0) == 0) {
      event.detail = std::stoi(line.substr(8));
    } else if (in_event && line.rfind("event: ", 0) == 0) {
      std::sscanf(line.c_str(), "event: %lf/%lf", &event.x, &event.y);
    } else if (in_event && line == "valuators:") {
      in_valuators = true;
    } else if (in_valuators && std::isdigit(static_cast<unsigned char>(line[0]))) {
      // A line such as "2: 1058.00" sets valuator 2 to 1058: stoi stops at the colon, and the
      // value is read from behind it.
      event.valuators[std::stoi(line)] = std::stod(line.substr(line.find(':') + 1));
    } else if (line.rfind("EXPECT ", 0) == 0) {
      Expectation x;
      x.line = n;
      std::istringstream s(line.substr(7));
      std::string near;
      s >> near;
      // An ignored event needs no numbers after the word; the fields then keep their zeros.
      x.ignored = near == "ignored";
      x.near = near == "near";
      int tip = 0, lower = 0, upper = 0;
      s >> tip >> lower >> upper >> x.pressure >> x.x >> x.y;
      x.tip = tip, x.lower = lower, x.upper = upper;
      r.events.emplace_back(event, x);
      in_event = in_valuators = false;
    }
  }
  return r;
}

TEST(PenDecoder, ARecordedStrokeGivesPositionsPressureAndButtons) {
  const Recording rec = read_recording(std::string(PICTRA_SOURCE_DIR) + "/app/tests/fixtures/xi2_pen.txt");
  ASSERT_EQ(rec.devices.size(), 4u);
  PenDecoder decoder(rec.devices);
  // The stylus and the eraser; not the mouse, nor the master that copies
  // the stylus's valuators.
  ASSERT_EQ(decoder.pens().size(), 2u);
  EXPECT_EQ(decoder.pens()[0].device, 12);
  EXPECT_EQ(decoder.pens()[0].pressure_valuator, 2);
  EXPECT_EQ(decoder.pens()[0].max, 65535.0);
  EXPECT_EQ(decoder.pens()[1].device, 13);
  ASSERT_GE(rec.events.size(), 14u);
  // One mouse state serves the whole stroke, so a pressure left over after the tip lifts would
  // show.
  MouseState mouse;
  for (const auto& [event, want] : rec.events) {
    const bool taken = decoder.take(event);
    EXPECT_EQ(taken, !want.ignored) << "line " << want.line;
    // After an event the decoder refuses there is no new state to compare.
    if (!taken) continue;
    const PenDecoder::State& s = decoder.state();
    EXPECT_EQ(s.near, want.near) << "line " << want.line;
    EXPECT_EQ(s.tip, want.tip) << "line " << want.line;
    EXPECT_EQ(s.lower, want.lower) << "line " << want.line;
    EXPECT_EQ(s.upper, want.upper) << "line " << want.line;
    EXPECT_EQ(s.pressure, want.pressure) << "line " << want.line;
    EXPECT_DOUBLE_EQ(s.x, want.x) << "line " << want.line;
    EXPECT_DOUBLE_EQ(s.y, want.y) << "line " << want.line;
    // The mouse state: the pen's pressure while the tip is down, and no
    // pen while it is away.
    TabletX11::apply(s, mouse);
    EXPECT_EQ(mouse.pen_pressure, want.tip ? want.pressure : -1) << "line " << want.line;
    EXPECT_EQ(mouse.pen_away, !want.near) << "line " << want.line;
  }
}

TEST(PenDecoder, PressureOverTheValuatorsRange) {
  struct Case {
    double value, min, max;
    int pressure;
  };
  // The expected values fit (value - min) * 31 / (max - min), rounded and held within 0 to 31.
  // Over 0 to 65535, 1056 gives 0.4995 and so 0, 1058 gives 0.5005 and so 1, and 32767.5 gives
  // 15.5 and so 16. Values outside the range take the nearer end, and a range of no width counts
  // as full pressure.
  const Case cases[] = {
      {0, 0, 65535, 0},     {65535, 0, 65535, 31}, {32767.5, 0, 65535, 16}, {1056, 0, 65535, 0},
      {1058, 0, 65535, 1},  {-5, 0, 2047, 0},      {3000, 0, 2047, 31},     {512, 512, 512, 31},
      {0, -1024, 1023, 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PenDecoder::pressure_of(c.value, c.min, c.max), c.pressure) << c.value << " of " << c.min << "-" << c.max;
  }
}

}  // namespace
}  // namespace pictra::app
