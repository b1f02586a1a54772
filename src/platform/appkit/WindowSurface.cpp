/*
 * Sends parts of a premultiplied ARGB32 image straight to a widget's native X11 window over Qt's
 * own xcb connection. put() finds the top-level window, gets its cached depth and graphics context
 * from targetFor(), scales each region rectangle to device pixels and hands it to putRect(), which
 * splits it into requests the server accepts. Where this is not possible put() returns false and
 * sends nothing. The caches are plain statics without locks, so calls belong on the GUI thread.
 */
#include "appkit/WindowSurface.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace quilvaron::appkit {
namespace {

// What a put onto one native window needs: its depth and a drawing context.
struct Target {
    xcb_window_t window = 0;
    uint8_t depth = 0;
    // Zero marks a window that cannot take these pixels; that answer is cached too.
    xcb_gcontext_t gc = 0;
};

std::map<const QWindow*, Target>& targets()
{
    static std::map<const QWindow*, Target> known;
    return known;
}

// Asked of Qt once per application object: the answer takes casts through
// the platform integration, and every frame needs it.
xcb_connection_t* connection()
{
    static const QGuiApplication* askedOf = nullptr;
    static xcb_connection_t* answer = nullptr;
    // A new application object brings a new connection, so the answer is renewed when the pointer
    // changes. On other platforms than X11 it stays null.
    if (qGuiApp != askedOf) {
        askedOf = qGuiApp;
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        answer = x11 ? x11->connection() : nullptr;
    }
    return answer;
}

// Pixels go as they lie in a premultiplied ARGB32 image: 32 bits a pixel, in
// the machine's byte order, which must be the server's.
bool takesArgb32(xcb_connection_t* c, uint8_t depth)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    if ((QSysInfo::ByteOrder == QSysInfo::LittleEndian) != (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST))
        return false;
    // The depth alone does not tell how pixels are stored: depth 24 passes if the server keeps it
    // in 32 bits, and fails if it packs it in 24.
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth)
            return it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    return false;
}

void forget(xcb_connection_t* c, const Target& target)
{
    if (c && target.gc)
        xcb_free_gc(c, target.gc);
}

// The target for the window, asking the server for its depth once per native
// window (Qt makes a new one when the window's flags change). Null when the
// window cannot take these pixels.
const Target* targetFor(xcb_connection_t* c, QWindow* window)
{
    const auto id = xcb_window_t(window->winId());
    auto& known = targets();
    auto it = known.find(window);
    // The same native id means the entry still holds, including a refusal, so the server is not
    // asked again each frame.
    if (it != known.end() && it->second.window == id)
        return it->second.gc ? &it->second : nullptr;
    if (it == known.end()) {
        // Connected only when the window has no entry yet, so once per QWindow. Erasing the entry
        // also keeps a later window at the same address from inheriting it.
        QObject::connect(window, &QObject::destroyed, [window] {
            auto& all = targets();
            auto found = all.find(window);
            if (found != all.end()) {
                forget(connection(), found->second);
                all.erase(found);
            }
        });
        it = known.emplace(window, Target{}).first;
    }
    // The native window was replaced, so the context made for the old one is freed before the
    // entry is overwritten.
    forget(c, it->second);
    Target target;
    target.window = id;
    // Waits for the server's reply. If it fails, the depth stays 0 and the window is refused.
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    if (geometry) {
        target.depth = geometry->depth;
        std::free(geometry);
    }
    if (target.depth > 0 && takesArgb32(c, target.depth)) {
        target.gc = xcb_generate_id(c);
        const uint32_t noExposures = 0;
        xcb_create_gc(c, target.gc, id, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    }
    it->second = target;
    return target.gc ? &it->second : nullptr;
}

void putRect(xcb_connection_t* c, const Target& target, const QImage& image, const QRect& source, const QPoint& at)
{
    static QByteArray rows;
    const int stride = source.width() * 4;
    // The server states its limit in units of four bytes, and the request header counts towards
    // it. At 65535 units, 262140 - 24 leaves 262116 bytes; a width of 1000 pixels takes 4000 a
    // row, so 65 rows fit and 200 rows go out as 65, 65, 65 and 5.
    const std::size_t limit = std::size_t(xcb_get_maximum_request_length(c)) * 4 - sizeof(xcb_put_image_request_t);
    const int rowsPerPut = std::max(1, int(limit / std::size_t(stride)));
    for (int y = source.top(); y <= source.bottom(); y += rowsPerPut) {
        const int count = std::min(rowsPerPut, source.bottom() + 1 - y);
        const uint8_t* data;
        // Rows that span the whole image lie back to back and are sent from it directly. A
        // narrower part has other pixels between its rows, so it is packed into the buffer first.
        if (source.left() == 0 && image.bytesPerLine() == stride) {
            data = image.constScanLine(y);
        } else {
            rows.resize(qsizetype(stride) * count);
            for (int row = 0; row < count; ++row)
                std::copy_n(image.constScanLine(y + row) + source.left() * 4, stride, rows.data() + row * stride);
            data = reinterpret_cast<const uint8_t*>(rows.constData());
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, target.window, target.gc, uint16_t(source.width()),
                      uint16_t(count), int16_t(at.x()), int16_t(at.y() + y - source.top()), 0, target.depth,
                      uint32_t(stride) * uint32_t(count), data);
    }
}

} // namespace

bool WindowSurface::available()
{
    return connection() != nullptr;
}

bool WindowSurface::put(QWidget* widget, const QImage& image, const QRegion& region)
{
    xcb_connection_t* c = connection();
    QWidget* top = widget ? widget->window() : nullptr;
    QWindow* window = top ? top->windowHandle() : nullptr;
    // Without a platform window there is nothing to draw on yet, and asking for its id in
    // targetFor() could create one.
    if (!c || !window || !window->handle() || image.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    const Target* target = targetFor(c, window);
    if (!target)
        return false;
    const qreal ratio = image.devicePixelRatio();
    const QPoint origin = widget->mapTo(top, QPoint(0, 0));
    const QRect bounds = image.rect();
    for (const QRect& r : region) {
        // Clipping to the image keeps putRect() from reading beyond its pixels.
        const QRect device = toDevice(r, ratio).intersected(bounds);
        if (device.isEmpty())
            continue;
        // The image starts at the widget's corner, but the put is relative to the top-level
        // window, so the widget's offset is scaled and added.
        const QPoint at(int(std::lround(origin.x() * ratio)) + device.left(),
                        int(std::lround(origin.y() * ratio)) + device.top());
        putRect(c, *target, image, device, at);
    }
    // xcb queues requests, so without the flush the pixels could wait for later traffic. True
    // means they were sent, not that the server confirmed them.
    xcb_flush(c);
    return true;
}

QRect WindowSurface::toDevice(const QRect& r, qreal ratio)
{
    // Rounds outwards so that partly covered pixels are included. QRect's right and bottom are
    // inclusive, hence the added and removed one: at ratio 1.5, a rectangle at x 1 of width 1
    // spans 1.5 to 3 and gives pixels 1 and 2.
    return QRect(QPoint(int(std::floor(r.left() * ratio)), int(std::floor(r.top() * ratio))),
                 QPoint(int(std::ceil((r.right() + 1) * ratio)) - 1, int(std::ceil((r.bottom() + 1) * ratio)) - 1));
}

} // namespace quilvaron::appkit
