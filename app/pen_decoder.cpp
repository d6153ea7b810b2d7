/*
 * Picks the pens out of a device list once, then folds their events into one running state that
 * the caller reads after take returns true. All pens share that state, so the latest event wins.
 */
#include "app/pen_decoder.hpp"

#include <cmath>

namespace pictra::app {

PenDecoder::PenDecoder(const std::vector<InputDevice>& devices) {
  for (const InputDevice& d : devices) {
    if (!d.slave) continue;
    for (const PenValuator& v : d.valuators) {
      // The first match ends the search, so a device is listed once.
      if (v.label == "Abs Pressure") {
        pens_.push_back({d.id, v.number, v.min, v.max});
        break;
      }
    }
  }
}

int PenDecoder::pressure_of(double value, double min, double max) {
  // The negated tests here and below also catch NaN. In a range of 0 to 2047, 1024 gives
  // floor(15.51 + 0.5) = 16.
  if (!(max > min)) return 31;
  const double p = std::floor((value - min) * 31.0 / (max - min) + 0.5);
  if (!(p > 0)) return 0;
  return p >= 31 ? 31 : static_cast<int>(p);
}

const PenDecoder::Pen* PenDecoder::pen_of(int deviceid) const {
  for (const Pen& p : pens_) {
    if (p.device == deviceid) return &p;
  }
  return nullptr;
}

bool PenDecoder::take(const DeviceEvent& e) {
  // Masters repeat each event of their slaves; only the pen's own counts.
  const Pen* pen = pen_of(e.deviceid);
  if (pen == nullptr) return false;
  state_.seen = true;
  switch (e.kind) {
    case DeviceEvent::kProximityOut:
      // The pen lifted off: nothing is pressed any more.
      state_.near = false;
      state_.tip = state_.lower = state_.upper = false;
      state_.pressure = 0;
      return true;
    case DeviceEvent::kProximityIn:
      state_.near = true;
      return true;
    default:
      break;
  }
  // Motion or a button proves the pen near, even without a proximity event.
  state_.near = true;
  state_.x = e.x;
  state_.y = e.y;
  // An event without the pressure valuator leaves the last pressure standing.
  if (auto v = e.valuators.find(pen->pressure_valuator); v != e.valuators.end()) {
    state_.pressure = pressure_of(v->second, pen->min, pen->max);
  }
  if (e.kind == DeviceEvent::kButtonPress || e.kind == DeviceEvent::kButtonRelease) {
    const bool down = e.kind == DeviceEvent::kButtonPress;
    if (e.detail == 1) state_.tip = down;
    if (e.detail == 2) state_.lower = down;
    if (e.detail == 3) state_.upper = down;
  }
  return true;
}

}  // namespace pictra::app
