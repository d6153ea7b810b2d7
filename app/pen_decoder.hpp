// The pen of a pressure tablet, from XInput 2 device events: which devices
// are pens (those with a valuator labelled "Abs Pressure"), and what their
// events say: position, pressure mapped to 0-31, tip and side buttons, and
// whether the pen is near the tablet. A plain kernel with no X headers;
// app/tablet_x11.cpp feeds it the server's events.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace pictra::app {

// A device as XIQueryDevice describes it.
struct PenValuator {
  int number = 0;
  std::string label;  // the axis label's atom name, e.g. "Abs Pressure"
  double min = 0, max = 0;
};
struct InputDevice {
  int id = 0;
  std::string name;
  bool slave = true;  // a physical device (masters repeat their slaves' events)
  std::vector<PenValuator> valuators;
};

// One device event (XI_Motion, XI_ButtonPress, XI_ButtonRelease), or the
// pen's going into or out of proximity.
struct DeviceEvent {
  enum Kind { kMotion, kButtonPress, kButtonRelease, kProximityIn, kProximityOut };
  Kind kind = kMotion;
  int deviceid = 0;
  int sourceid = 0;
  int detail = 0;                   // the button of a press or release
  double x = 0, y = 0;              // event_x, event_y: window coordinates
  std::map<int, double> valuators;  // the valuators the event carries, by number
};

class PenDecoder {
 public:
  struct Pen {
    int device = 0;
    int pressure_valuator = -1;
    double min = 0, max = 0;
  };
  struct State {
    bool seen = false;       // a pen event has come
    bool near = false;       // in proximity
    bool tip = false;        // button 1: the tip pressed
    bool lower = false;      // button 2, the lower side button: the middle mouse button
    bool upper = false;      // button 3, the upper side button: the right mouse button
    int pressure = 0;        // 0-31
    double x = 0, y = 0;     // window coordinates
  };

  explicit PenDecoder(const std::vector<InputDevice>& devices);
  // The pen devices found (slave devices with a pressure valuator).
  const std::vector<Pen>& pens() const { return pens_; }
  // Takes an event; false when it is not a pen's.
  bool take(const DeviceEvent& event);
  const State& state() const { return state_; }

  // A valuator's value over its range, as the program's pressure 0-31
  // (rounded; clamped; 31 for an empty range).
  static int pressure_of(double value, double min, double max);

 private:
  const Pen* pen_of(int deviceid) const;
  std::vector<Pen> pens_;
  State state_;
};

}  // namespace pictra::app
