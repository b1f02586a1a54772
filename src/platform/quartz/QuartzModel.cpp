/*
 * Keeps one process-wide set of object counts and failure switches, which the model's setters
 * write and its getters read. The inspection calls bypass these and go straight to an image, a
 * provider or the layer renderer.
 */
#include "quartz/QuartzModel.h"

#include "QuartzCounters.h"
#include "quartz/LayerRenderer.h"

namespace quilvaron::quartz {

QuartzCounters& counters()
{
    static QuartzCounters c;
    return c;
}

void QuartzModel::reset()
{
    QuartzCounters& c = counters();
    // The live counts are left alone, since objects made before the reset may still exist.
    c.failDataProviders = false;
    c.failImages = false;
    c.failDisplayLinks = false;
    c.createdImages = 0;
}

void QuartzModel::setDataProviderCreationFails(bool fails) { counters().failDataProviders = fails; }
void QuartzModel::setImageCreationFails(bool fails) { counters().failImages = fails; }
// Stored the other way round: available = false sets failDisplayLinks to true.
void QuartzModel::setDisplayLinksAvailable(bool available) { counters().failDisplayLinks = !available; }

int QuartzModel::liveDataProviders() { return counters().liveDataProviders; }
int QuartzModel::liveImages() { return counters().liveImages; }
int QuartzModel::createdImages() { return counters().createdImages; }
int QuartzModel::liveColorSpaces() { return counters().liveColorSpaces; }

QImage QuartzModel::pixelsOf(const CGImageRef& image)
{
    return image ? image->qImage() : QImage();
}

const void* QuartzModel::bytesOf(const CGDataProviderRef& provider)
{
    return provider ? provider->data() : nullptr;
}

QImage QuartzModel::render(const CALayer& layer, double scale)
{
    return renderLayerToImage(layer, scale);
}

} // namespace quilvaron::quartz
