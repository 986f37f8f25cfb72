/*
 * Times a window's appearance by polling an X server over a connection of its own, with no help
 * from the program being watched. The constructor subscribes to map events on the root, so a probe
 * must exist before the program starts or the event is missed. WaitForPaint first picks a window
 * by its exact size, then has Painted sample its pixels until one is not black.
 */
#include "first_paint_probe.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>
#include <thread>

FirstPaintProbe::FirstPaintProbe(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    // xcb_connect hands back a connection object even when it fails, and that object still has to
    // be disconnected. m_connection then stays null, which is what Connected reports.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    m_connection = c;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, m_root, XCB_CW_EVENT_MASK, &mask);
    // Requests sit in a client-side buffer until flushed; without this the server might not know
    // of the subscription when the program maps its window.
    xcb_flush(c);
}

FirstPaintProbe::~FirstPaintProbe() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool FirstPaintProbe::Painted(unsigned window, int width, int height) {
    // Three rows across the window: any of them leaves black once the program has drawn.
    for (int y : {height / 10, height / 2, height * 9 / 10}) {
        // The plane mask keeps the low 24 bits of a pixel, so the unused top byte of a 32-bit
        // pixel cannot pass for drawing. With height 600 the rows read are 60, 300 and 540.
        xcb_get_image_cookie_t cookie =
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, static_cast<int16_t>(y),
                          static_cast<uint16_t>(width), 1, 0x00FFFFFF);
        xcb_get_image_reply_t* reply = xcb_get_image_reply(m_connection, cookie, nullptr);
        if (!reply)
            return false; // the window went away
        const uint8_t* data = xcb_get_image_data(reply);
        const int length = xcb_get_image_data_length(reply);
        bool drawn = false;
        for (int i = 0; i < length && !drawn; ++i)
            drawn = data[i] != 0;
        std::free(reply);
        if (drawn)
            return true;
    }
    return false;
}

std::optional<FirstPaintProbe::Times>
FirstPaintProbe::WaitForPaint(int width, int height, std::chrono::steady_clock::time_point deadline,
                              const std::function<bool()>& alive) {
    using Clock = std::chrono::steady_clock;
    xcb_window_t window = XCB_NONE;
    Times times{};
    while (Clock::now() < deadline && alive()) {
        if (window == XCB_NONE) {
            // Short slices, so that a program that ended without a window is noticed.
            pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            poll(&fd, 1, 50);
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            // The mask strips the bit that marks events sent by another client. Once a window is
            // chosen, later map events are only drained and freed.
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY && window == XCB_NONE) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(
                    m_connection, xcb_get_geometry(m_connection, map->window), nullptr);
                // A window that has already gone yields no geometry and is passed over, as is one
                // of another size.
                if (geometry && geometry->width == width && geometry->height == height) {
                    window = map->window;
                    times.mapped = Clock::now();
                }
                std::free(geometry);
            }
            std::free(event);
        }
        if (xcb_connection_has_error(m_connection))
            return std::nullopt;
        if (window == XCB_NONE)
            continue;
        if (Painted(window, width, height)) {
            times.painted = Clock::now();
            return times;
        }
        // After the window is found this pause sets the sampling step, so the painted time can lag
        // the real paint by about this long plus the image requests.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return std::nullopt;
}
