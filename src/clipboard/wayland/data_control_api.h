// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ext_data_control_v1 and zwlr_data_control_unstable_v1 put the same requests
// and events in the same order, so one piece of code drives either through
// libwayland's generic proxy calls, with these tables. Plain C++: the keeper
// uses it too.

#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <cstdint>

namespace wayland {

// The shared code sends every request with the ext opcode constants, to wlr objects as well; these
// checks stop the build if the two protocols ever number a request differently.
static_assert(EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE == ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE);
static_assert(EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE == ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE);
static_assert(EXT_DATA_CONTROL_MANAGER_V1_DESTROY == ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION == ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_DESTROY == ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_OFFER == ZWLR_DATA_CONTROL_SOURCE_V1_OFFER);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_DESTROY == ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_OFFER_V1_RECEIVE == ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE);
static_assert(EXT_DATA_CONTROL_OFFER_V1_DESTROY == ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);

// The interface descriptions of one protocol; the generic calls need them to give newly created
// proxies (source, device) the right type.
struct DataControlInterfaces {
  const wl_interface* manager;
  const wl_interface* device;
  const wl_interface* source;
  const wl_interface* offer;
};
// Inline variables have one definition across translation units, so the client and the keeper can
// compare table addresses.
inline const DataControlInterfaces kExtDataControl{
    &ext_data_control_manager_v1_interface, &ext_data_control_device_v1_interface,
    &ext_data_control_source_v1_interface, &ext_data_control_offer_v1_interface};
inline const DataControlInterfaces kWlrDataControl{
    &zwlr_data_control_manager_v1_interface, &zwlr_data_control_device_v1_interface,
    &zwlr_data_control_source_v1_interface, &zwlr_data_control_offer_v1_interface};

// Listener tables in the layout wl_proxy_add_listener expects.
struct DeviceListener {
  // Members stay in the order of the device's events: libwayland calls the entry at the event's
  // index, so reordering would route events to the wrong handler.
  void (*data_offer)(void*, wl_proxy*, wl_proxy*);
  void (*selection)(void*, wl_proxy*, wl_proxy*);
  void (*finished)(void*, wl_proxy*);
  void (*primary_selection)(void*, wl_proxy*, wl_proxy*);
};
struct SourceListener {
  void (*send)(void*, wl_proxy*, const char*, int32_t);
  void (*cancelled)(void*, wl_proxy*);
};
struct OfferListener {
  void (*offer)(void*, wl_proxy*, const char*);
};

template <class Listener>
void AddListener(wl_proxy* proxy, const Listener& listener, void* data) {
  // wl_proxy_add_listener takes an array of function pointers; the struct is passed as that array,
  // so it must hold only such pointers and must outlive the proxy, as the static constexpr tables
  // do.
  wl_proxy_add_listener(proxy, reinterpret_cast<void (**)(void)>(const_cast<Listener*>(&listener)), data);
}

inline void DestroyProxy(wl_proxy* proxy, uint32_t opcode) {
  // Sends the object's destroy request and frees the proxy in the same call; the caller passes the
  // destroy opcode of the object's kind and must not use the proxy afterwards.
  wl_proxy_marshal_flags(proxy, opcode, nullptr, wl_proxy_get_version(proxy), WL_MARSHAL_FLAG_DESTROY);
}

}  // namespace wayland
