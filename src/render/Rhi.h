#pragma once

// Qt's rendering hardware interface is private API in this Qt version. This is
// the one header that includes it: the GPU code includes this file, and every
// other header only forward-declares the QRhi types it names.
#include <QtGui/private/qrhi_p.h>
#include <QtGui/private/qrhigles2_p.h>
#if QT_CONFIG(vulkan)
#include <QtGui/private/qrhivulkan_p.h>
#endif
