/*
 * Listens for pen events on the X connection that SDL already holds and turns them into fields of
 * the shared MouseState. Attaching finds the pens, asks the server for their events and registers
 * a watch with SDL. From then on each raw X event that SDL passes to the watch is translated into
 * a DeviceEvent, run through the decoder and, if a pen sent it, copied to the mouse state. Where
 * there is no X11 or no pen, attaching gives null and the mouse state is left alone.
 */
#include "app/tablet_x11.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include "app/window.hpp"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/extensions/XInput2.h>
#endif

namespace pictra::app {

#if defined(SDL_VIDEO_DRIVER_X11)
struct TabletX11::X {
  Display* display = nullptr;
  ::Window window = 0;
  // The extension's major opcode is assigned by the server; watch compares it with each cookie to
  // recognise XInput events.
  int opcode = 0;
  Atom serial_ids = 0;  // "Wacom Serial IDs": its tool serial is 0 while the pen is away
};
#else
// An empty type keeps the unique_ptr to X complete, so the class still builds without X11.
struct TabletX11::X {};
#endif

TabletX11::TabletX11(std::unique_ptr<X> x, PenDecoder decoder, MouseState& mouse)
    : x_(std::move(x)), decoder_(std::move(decoder)), mouse_(mouse) {
  // SDL leaves these events off by default, and the watch would never see raw X events without
  // this. The members are already set by now, so the watch may run at once.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_AddEventWatch(&TabletX11::watch, this);
}

TabletX11::~TabletX11() {
  // SDL holds a bare pointer to this object, so the watch must go before the members are
  // destroyed.
  SDL_DelEventWatch(&TabletX11::watch, this);
}

void TabletX11::apply(const PenDecoder::State& pen, MouseState& mouse) {
  // A value of -1 tells MouseTablet::call to use the wheel's pressure. Until a pen has been seen
  // it is not counted as away, so a plain mouse keeps working.
  mouse.pen_pressure = pen.tip ? pen.pressure : -1;
  mouse.pen_away = pen.seen && !pen.near;
}

std::unique_ptr<TabletX11> TabletX11::attach(SDL_Window* window, MouseState& mouse) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL checks this version before filling the structure, so it must be set first.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  auto x = std::make_unique<X>();
  // The display remains SDL's own and is not closed here; the events have to arrive on that
  // connection for SDL to pass them on.
  x->display = info.info.x11.display;
  x->window = info.info.x11.window;
  int event = 0, error = 0;
  if (!XQueryExtension(x->display, "XInputExtension", &x->opcode, &event, &error)) return nullptr;
  // A client must announce the XInput 2 version it speaks before making other version 2 requests.
  int major = 2, minor = 2;
  if (XIQueryVersion(x->display, &major, &minor) != Success) return nullptr;

  std::vector<InputDevice> devices;
  int n = 0;
  XIDeviceInfo* all = XIQueryDevice(x->display, XIAllDevices, &n);
  for (int i = 0; i < n && all != nullptr; ++i) {
    InputDevice d;
    d.id = all[i].deviceid;
    d.name = all[i].name ? all[i].name : "";
    // Floating slaves are detached from any master but still send events of their own.
    d.slave = all[i].use == XISlavePointer || all[i].use == XIFloatingSlave;
    for (int c = 0; c < all[i].num_classes; ++c) {
      if (all[i].classes[c]->type != XIValuatorClass) continue;
      const auto* v = reinterpret_cast<const XIValuatorClassInfo*>(all[i].classes[c]);
      PenValuator pv;
      pv.number = v->number;
      pv.min = v->min;
      pv.max = v->max;
      // Asking for the name of atom 0 would raise an X error, which by default ends the program.
      if (v->label != 0) {
        if (char* name = XGetAtomName(x->display, v->label)) {
          pv.label = name;
          XFree(name);
        }
      }
      d.valuators.push_back(pv);
    }
    devices.push_back(std::move(d));
  }
  if (all != nullptr) XIFreeDeviceInfo(all);
  PenDecoder decoder(devices);
  if (decoder.pens().empty()) return nullptr;

  // Only the pens' own events are asked for, so that the mouse's events
  // reach SDL as before.
  std::vector<XIEventMask> masks;
  // The masks keep raw pointers into these buffers. When the outer vector grows, the inner vectors
  // are moved and their storage stays where it was, so the pointers hold until XISelectEvents.
  std::vector<std::vector<unsigned char>> bits;
  for (const PenDecoder::Pen& pen : decoder.pens()) {
    bits.emplace_back(XIMaskLen(XI_LASTEVENT), 0);
    unsigned char* m = bits.back().data();
    XISetMask(m, XI_Motion);
    XISetMask(m, XI_ButtonPress);
    XISetMask(m, XI_ButtonRelease);
    // Property events carry the change of tool serial from which watch derives proximity.
    XISetMask(m, XI_PropertyEvent);
    masks.push_back({pen.device, static_cast<int>(bits.back().size()), m});
  }
  XISelectEvents(x->display, x->window, masks.data(), static_cast<int>(masks.size()));
  XFlush(x->display);
  // True means the atom is not created if absent. It is then 0, watch ignores property events, and
  // the pen is never reported away.
  x->serial_ids = XInternAtom(x->display, "Wacom Serial IDs", True);
  return std::unique_ptr<TabletX11>(new TabletX11(std::move(x), std::move(decoder), mouse));
#else
  (void)window;
  (void)mouse;
  return nullptr;
#endif
}

int TabletX11::watch(void* self_ptr, SDL_Event* e) {
#if defined(SDL_VIDEO_DRIVER_X11)
  auto* self = static_cast<TabletX11*>(self_ptr);
  if (e->type != SDL_SYSWMEVENT || e->syswm.msg == nullptr || e->syswm.msg->subsystem != SDL_SYSWM_X11) return 1;
  // The event's data is there only while this call lasts.
  const XGenericEventCookie& cookie = e->syswm.msg->msg.x11.event.xcookie;
  if (cookie.type != GenericEvent || cookie.extension != self->x_->opcode || cookie.data == nullptr) return 1;
  DeviceEvent d;
  if (cookie.evtype == XI_PropertyEvent) {
    const auto* pe = static_cast<const XIPropertyEvent*>(cookie.data);
    if (self->x_->serial_ids == 0 || pe->property != self->x_->serial_ids) return 1;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The pen counts as near unless the property is read and says otherwise, so a failed read
    // cannot disable the pointer.
    bool near = true;
    if (XIGetProperty(self->x_->display, pe->deviceid, pe->property, 0, 5, False, AnyPropertyType, &type, &format,
                      &items, &after, &data) == Success &&
        data != nullptr) {
      // XIGetProperty packs 32-bit items tightly, unlike XGetWindowProperty, which returns them as
      // longs. Item 3 is the serial, so at least four items are needed.
      if (format == 32 && items >= 4) near = reinterpret_cast<const std::uint32_t*>(data)[3] != 0;
      XFree(data);
    }
    d.kind = near ? DeviceEvent::kProximityIn : DeviceEvent::kProximityOut;
    d.deviceid = d.sourceid = pe->deviceid;
  } else if (cookie.evtype == XI_Motion || cookie.evtype == XI_ButtonPress || cookie.evtype == XI_ButtonRelease) {
    const auto* de = static_cast<const XIDeviceEvent*>(cookie.data);
    d.kind = cookie.evtype == XI_Motion        ? DeviceEvent::kMotion
             : cookie.evtype == XI_ButtonPress ? DeviceEvent::kButtonPress
                                               : DeviceEvent::kButtonRelease;
    d.deviceid = de->deviceid;
    d.sourceid = de->sourceid;
    d.detail = de->detail;
    d.x = de->event_x;
    d.y = de->event_y;
    const double* value = de->valuators.values;
    for (int i = 0; i < de->valuators.mask_len * 8; ++i) {
      // Values are stored only for the bits set in the mask, so the pointer advances only then:
      // with bits 0 and 2 set, the second value belongs to valuator 2.
      if (XIMaskIsSet(de->valuators.mask, i)) d.valuators[i] = *value++;
    }
  } else {
    return 1;
  }
  if (self->decoder_.take(d)) apply(self->decoder_.state(), self->mouse_);
#else
  (void)self_ptr;
  (void)e;
#endif
  // SDL ignores what a watch returns, so the event still takes its usual way.
  return 1;
}

}  // namespace pictra::app
