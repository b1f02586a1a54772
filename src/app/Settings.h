#pragma once

#include "DeferredSync.h"
#include "RenderStyle.h"

#include <QObject>
#include <QSettings>
#include <QString>

namespace quilvaron {

// The application's settings store: typed getters (each with its key's
// default) and setters over the native per-user store of "Veltragonics" and
// the given application. Nothing is cached: getters read the store, setters
// write it. Values are read by QVariant's own conversions and never range-
// checked; the looks and the tuning panel clamp what they use.
class Settings : public QObject {
    Q_OBJECT

public:
    Settings(QObject* parent, const QString& applicationName);
    ~Settings() override;

    QString gradientId() const;
    void setGradientId(const QString& id);
    QString vizStyle() const;
    void setVizStyle(const QString& id);
    bool compact() const;
    void setCompact(bool compact);
    bool inputEnabled() const;
    void setInputEnabled(bool enabled);
    QString sourceDeviceUid() const;
    void setSourceDeviceUid(const QString& uid);
    bool halfRateOnBattery() const;
    void setHalfRateOnBattery(bool enabled);
    bool notchAutoHide() const;
    void setNotchAutoHide(bool enabled);
    bool useNotchPanel() const;
    void setUseNotchPanel(bool enabled);
    bool welcomeShown() const;
    void setWelcomeShown();
    bool welcomeAtStartup() const;
    void setWelcomeAtStartup(bool on);

    // Look parameter groups: fields without a key keep their defaults.
    RenderStyle::Strands strands() const;
    void setStrands(const RenderStyle::Strands& strands);
    RenderStyle::Ridge ridge() const;
    void setRidge(const RenderStyle::Ridge& ridge);
    RenderStyle::Lines lines() const;
    void setLines(const RenderStyle::Lines& lines);
    RenderStyle::Mirror mirror() const;
    void setMirror(const RenderStyle::Mirror& mirror);
    RenderStyle::Ring ring() const;
    void setRing(const RenderStyle::Ring& ring);

    // Bloom parameters of one look id, falling back field by field to defaults.
    RenderStyle::Bloom bloom(const QString& look, const RenderStyle::Bloom& defaults) const;
    void setBloom(const QString& look, const RenderStyle::Bloom& bloom);

    // Forgets every look group and every look's bloom; single settings stay.
    void resetVisualiserParameters();

signals:
    void welcomeAtStartupChanged(bool on);
    void gradientIdChanged(QString id);
    void visualiserParametersChanged();
    void vizStyleChanged(QString id);
    void compactChanged(bool compact);
    void sourceDeviceUidChanged(QString uid);
    void notchAutoHideChanged(bool enabled);
    void useNotchPanelChanged(bool enabled);

private:
    QSettings store;
    // Look parameters change with every slider step; the file is written at
    // most once a second (the two welcome keys are still written at once).
    DeferredSync deferredSync{store};
};

} // namespace quilvaron
