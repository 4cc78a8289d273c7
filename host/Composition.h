#pragma once
// A composition file: patches (bundle, input values, plug-in keys),
// connections from output to input ports, Boolean inputs toggled at a rate,
// and the image outputs shown in the view.
//
// {"patches":[{"id":"img","bundle":"velmimage","inputs":{"inputPortON":true},"keys":{"text":"x"}}],
//  "connections":[{"from":"img.outputString","to":"img2.inputVELM4DataString"}],
//  "toggle":{"img.inputUpdate":30},
//  "show":["img.outputVELM4Image"],
//  "showArea":[0, 0, 0.5, 1],
//  "size":[800, 600]}
//
// "showArea" is the part of the view (left, top, width, height, as fractions
// of it) that the shown images share, so that patches drawing into the view
// can have the rest; the whole view without it. "size" is the view's size in
// pixels, as --size gives it (which wins over it).

#include <QJsonObject>
#include <QRectF>
#include <QSize>
#include <QString>

#include <vector>

namespace velmhost {

struct PortRef {
    QString patch;
    QString key;
    QString text() const { return patch + '.' + key; }
};

struct PatchSpec {
    QString id;
    QString bundle;
    QJsonObject inputs;
    QJsonObject keys;
};

struct ConnectionSpec {
    PortRef from;
    PortRef to;
};

struct ToggleSpec {
    PortRef port;
    double rate = 0;  // toggles per second
};

struct Composition {
    std::vector<PatchSpec> patches;
    std::vector<ConnectionSpec> connections;
    std::vector<ToggleSpec> toggles;
    std::vector<PortRef> shows;
    QRectF showArea{0, 0, 1, 1};
    QSize size;  // invalid without "size"
    QJsonObject document;  // as read, for saving

    // A composition file is small: more is no composition.
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    static constexpr int kMaxViewSide = 8192;

    // Checks the shape of the file (not the ports, which need the bundles).
    // Errors name the file and, for JSON syntax, the line and column.
    static bool parse(const QByteArray& bytes, const QString& fileName, Composition* out, QString* error);
    // Only a regular file is read: a pipe or device is refused, not waited on.
    static bool load(const QString& path, Composition* out, QString* error);
};

// "id.key" split at the last dot; false when either part is empty.
bool splitPortRef(const QString& text, PortRef* out);

}  // namespace velmhost
