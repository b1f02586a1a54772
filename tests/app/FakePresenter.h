/*
 * Stands in for a real surface in controller tests: it answers queries from fields a test sets
 * beforehand and records each request in counters and lists to be checked afterwards. Nothing is
 * drawn and no timer runs, so the clock is only a flag. Lists keep the order of the calls, with
 * the newest entry last.
 */
#pragma once

#include "BarPresenter.h"

#include <QImage>
#include <QList>
#include <QStringList>

namespace quilvaron::test {

// A surface that records what the controller asks of it.
class FakePresenter : public PanelPresenter {
public:
    bool install() override
    {
        // Counts failed attempts too; installSucceeds decides the result.
        ++installs;
        installed = installSucceeds;
        return installed;
    }
    void remove() override
    {
        ++removals;
        // Stops the clock without adding to clockStops: a start followed by a removal leaves
        // clockStarts at 1 and clockStops at 0.
        running = false;
    }
    double heightPt() const override { return height; }
    double devicePixelRatio() const override { return dpr; }
    void setWidthPt(double widthPt) override
    {
        this->widthPt = widthPt;
        ++widthCalls;
    }
    void present(const QImage& image) override
    {
        ++presents;
        // A QImage's cache key changes when its pixels are modified, so equal keys in a row show
        // that the same unchanged image was handed over again.
        presentedKeys.append(image.cacheKey());
        // With keepEveryImage off, three presents leave one image, the newest, but still three
        // keys and a count of 3.
        if (keepEveryImage || presented.isEmpty())
            presented.append(image);
        else
            presented.back() = image;
    }
    bool prefersCompact() const override { return compact; }
    bool isVisibleOnScreen() const override { return visible; }
    bool isObscured() const override { return obscured; }
    void setPreferredFps(int fps) override { this->fps = fps; }
    void startClock() override
    {
        ++clockStarts;
        running = true;
    }
    void stopClock() override
    {
        // Only a stop that ends a running clock counts, whereas startClock counts every call.
        if (running)
            ++clockStops;
        running = false;
    }
    bool isClockRunning() const override { return running; }
    void setMenu(const QList<MenuItem>& items) override { menus.append(items); }
    void setTabVisible(bool visible) override { tabCalls.append(visible); }
    void setDevices(const QList<AudioDevice>& devices, const QString& currentUid) override
    {
        // Both lists grow together, so the same index in each belongs to one call.
        deviceLists.append(devices);
        deviceUids.append(currentUid);
    }
    double availableWidthPt() const override { return available; }
    bool isExpanded() const override { return expanded; }

    // What the surface reports.
    bool installSucceeds = true;
    // In points; at the ratio of 2 below, 22 points are 44 device pixels.
    double height = 22.0;
    double dpr = 2.0;
    bool compact = false;
    bool visible = true;
    bool obscured = false;
    double available = 157.0;
    bool expanded = false;

    // Off: only the newest presented image is kept (for long runs).
    bool keepEveryImage = true;

    // What the controller did.
    bool installed = false;
    int installs = 0;
    int removals = 0;
    int clockStarts = 0;
    int clockStops = 0;
    bool running = false;
    int fps = 0;
    double widthPt = 0.0;
    int widthCalls = 0;
    QList<QList<AudioDevice>> deviceLists;
    QStringList deviceUids;
    int presents = 0;
    QList<qint64> presentedKeys; // each image's cache key when it was handed over
    QList<QImage> presented;
    QList<bool> tabCalls;
    QList<QList<MenuItem>> menus;
};

} // namespace quilvaron::test
