#pragma once

// The Core Animation and Core Graphics stand-in: layers, transactions, display
// links, the sRGB colour space, colours, data providers over caller-owned bytes,
// images in the one layout drawn here.
//
// Ownership: Core Graphics references (CGImageRef, CGDataProviderRef,
// CGColorSpaceRef, CGColorRef) are std::shared_ptr; CG...Release(ref) drops the
// reference held in that variable and nulls it. Layers and display links are
// objects of the Foundation stand-in's object root (foundation/NSObject.h):
// made with std::make_shared, held by std::shared_ptr; a layer holds its
// sublayers and its contents. Everything runs on the GUI thread. Control:
// quartz/QuartzModel.h, and foundation/FoundationModel.h for the display
// links' clock.

#include "quartz/CADisplayLink.h"
#include "quartz/CALayer.h"
#include "quartz/CAMediaTimingFunction.h"
#include "quartz/CATransaction.h"
#include "quartz/CGColor.h"
#include "quartz/CGColorSpace.h"
#include "quartz/CGDataProvider.h"
#include "quartz/CGGeometry.h"
#include "quartz/CGImage.h"
