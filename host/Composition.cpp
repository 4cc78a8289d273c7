/*
 * Reads a composition, a JSON object of patches and the connections, toggles and shown ports that
 * refer to them, into a checked Composition. Loading opens the file, refuses what is not a regular
 * file of acceptable size, and hands the bytes to the parser. The parser collects the patch ids
 * first, because each later port reference is checked against them. It stops at the first problem
 * with one message that starts with the file name, and fills the caller's object only when the
 * whole document has passed.
 */
#include "host/Composition.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmhost {

// Splits at the last dot, so "blur.Radius" gives patch "blur" and port "Radius". Text without a
// dot, or with nothing before or after it, is refused and leaves out untouched; lastIndexOf gives
// -1 for no dot, which the dot <= 0 test covers.
bool splitPortRef(const QString& text, PortRef* out)
{
    const qsizetype dot = text.lastIndexOf('.');
    if (dot <= 0 || dot == text.size() - 1) return false;
    *out = PortRef{text.left(dot), text.mid(dot + 1)};
    return true;
}

namespace {

void lineAndColumn(const QByteArray& bytes, int offset, int* line, int* column)
{
    *line = 1;
    *column = 1;
    for (int i = 0; i < offset && i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ++*line;
            *column = 1;
        } else {
            ++*column;
        }
    }
}

}  // namespace

// On failure *out keeps its old contents and *error holds the message; on success *error is not
// written.
bool Composition::parse(const QByteArray& bytes, const QString& fileName, Composition* out, QString* error)
{
    auto fail = [&](const QString& what) {
        *error = QStringLiteral("%1: %2").arg(fileName, what);
        return false;
    };
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (pe.error != QJsonParseError::NoError) {
        int line, column;
        lineAndColumn(bytes, pe.offset, &line, &column);
        return fail(QStringLiteral("line %1, column %2 (offset %3): %4")
                        .arg(line).arg(column).arg(pe.offset).arg(pe.errorString()));
    }
    if (!doc.isObject()) return fail(QStringLiteral("the composition must be a JSON object"));
    const QJsonObject root = doc.object();
    static const QSet<QString> known{"patches", "connections", "toggle", "show", "showArea", "comment", "size"};
    // An unknown member is an error, since a misspelt "connections" would otherwise load as a
    // composition without any.
    for (auto it = root.begin(); it != root.end(); ++it)
        if (!known.contains(it.key())) return fail(QStringLiteral("unknown member \"%1\"").arg(it.key()));

    // Everything is gathered in this local object and moved to the caller at the end, so an early
    // return leaves nothing half filled.
    Composition c;
    c.document = root;
    if (!root.value("patches").isArray()) return fail(QStringLiteral("\"patches\" must be an array of patches"));
    QSet<QString> ids;
    const QJsonArray patches = root.value("patches").toArray();
    for (int i = 0; i < patches.size(); ++i) {
        // toObject gives an empty object for any other kind of value, so the isObject test below
        // has to come before the members are judged.
        const QJsonObject p = patches[i].toObject();
        const QString where = QStringLiteral("patch %1").arg(i + 1);
        if (!patches[i].isObject()) return fail(where + QStringLiteral(" must be an object"));
        PatchSpec spec;
        spec.id = p.value("id").toString();
        spec.bundle = p.value("bundle").toString();
        // A misspelt member would leave out what it was meant to give.
        static const QSet<QString> knownInPatch{"id", "bundle", "inputs", "keys", "comment"};
        for (auto it = p.begin(); it != p.end(); ++it)
            if (!knownInPatch.contains(it.key()))
                return fail(QStringLiteral("%1: unknown member \"%2\" (a patch has \"id\", \"bundle\", \"inputs\", "
                                           "\"keys\" and \"comment\")")
                                .arg(spec.id.isEmpty() ? where : QStringLiteral("patch \"%1\"").arg(spec.id), it.key()));
        // A dot in an id would make "patch.port" ambiguous, as references are split at their last
        // dot.
        if (spec.id.isEmpty() || spec.id.contains('.'))
            return fail(where + QStringLiteral(": \"id\" must be a non-empty string without dots"));
        if (spec.bundle.isEmpty()) return fail(QStringLiteral("patch \"%1\": \"bundle\" is missing").arg(spec.id));
        if (ids.contains(spec.id)) return fail(QStringLiteral("patch id \"%1\" is used twice").arg(spec.id));
        ids.insert(spec.id);
        // toObject would quietly turn a wrong type into an empty object, so a member that is
        // present must be an object. A missing one is fine and leaves the patch with no inputs or
        // keys.
        if (p.contains("inputs") && !p.value("inputs").isObject())
            return fail(QStringLiteral("patch \"%1\": \"inputs\" must be an object").arg(spec.id));
        if (p.contains("keys") && !p.value("keys").isObject())
            return fail(QStringLiteral("patch \"%1\": \"keys\" must be an object").arg(spec.id));
        spec.inputs = p.value("inputs").toObject();
        spec.keys = p.value("keys").toObject();
        c.patches.push_back(spec);
    }

    // Shared by connections, toggles and shows. It checks the form of the reference and that the
    // patch exists, but not that the patch has such a port. It writes *error itself, so callers
    // just return false.
    auto portRef = [&](const QJsonValue& v, const QString& where, PortRef* ref) {
        if (!v.isString() || !splitPortRef(v.toString(), ref)) {
            *error = QStringLiteral("%1: %2 must be \"patch.port\"").arg(fileName, where);
            return false;
        }
        if (!ids.contains(ref->patch)) {
            *error = QStringLiteral("%1: %2 names patch \"%3\", which is not in \"patches\"")
                         .arg(fileName, where, ref->patch);
            return false;
        }
        return true;
    };

    if (root.contains("connections") && !root.value("connections").isArray())
        return fail(QStringLiteral("\"connections\" must be an array"));
    const QJsonArray connections = root.value("connections").toArray();
    for (int i = 0; i < connections.size(); ++i) {
        const QString where = QStringLiteral("connection %1").arg(i + 1);
        // An entry that is not an object becomes an empty one here and is then refused for its
        // missing "from".
        const QJsonObject o = connections[i].toObject();
        static const QSet<QString> knownInConnection{"from", "to", "comment"};
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!knownInConnection.contains(it.key()))
                return fail(QStringLiteral("%1: unknown member \"%2\" (a connection has \"from\", \"to\" and "
                                           "\"comment\")")
                                .arg(where, it.key()));
        ConnectionSpec spec;
        if (!portRef(o.value("from"), where + QStringLiteral(" \"from\""), &spec.from)) return false;
        if (!portRef(o.value("to"), where + QStringLiteral(" \"to\""), &spec.to)) return false;
        c.connections.push_back(spec);
    }

    if (root.contains("toggle") && !root.value("toggle").isObject())
        return fail(QStringLiteral("\"toggle\" must be an object of \"patch.port\": toggles per second"));
    const QJsonObject toggles = root.value("toggle").toObject();
    for (auto it = toggles.begin(); it != toggles.end(); ++it) {
        ToggleSpec spec;
        const QString where = QStringLiteral("toggle \"%1\"").arg(it.key());
        if (!portRef(QJsonValue(it.key()), where, &spec.port)) return false;
        spec.rate = it.value().toDouble(-1);
        // Written as !(rate > 0) so that a NaN would be refused along with zero and negative
        // rates.
        if (!it.value().isDouble() || !(spec.rate > 0) || !std::isfinite(spec.rate) || spec.rate > 1000)
            return fail(where + QStringLiteral(": the rate must be a number of toggles per second, above 0 and at most 1000"));
        c.toggles.push_back(spec);
    }

    if (root.contains("show") && !root.value("show").isArray())
        return fail(QStringLiteral("\"show\" must be an array of \"patch.port\""));
    const QJsonArray shows = root.value("show").toArray();
    for (int i = 0; i < shows.size(); ++i) {
        PortRef ref;
        if (!portRef(shows[i], QStringLiteral("show entry %1").arg(i + 1), &ref)) return false;
        c.shows.push_back(ref);
    }
    if (root.contains("showArea")) {
        // A value that is not an array becomes an empty one and fails the size test, which also
        // keeps the loop from indexing past the end.
        const QJsonArray a = root.value("showArea").toArray();
        bool ok = a.size() == 4;
        double v[4] = {};
        for (int i = 0; ok && i < 4; ++i) {
            ok = a[i].isDouble() && a[i].toDouble() >= 0 && a[i].toDouble() <= 1;
            v[i] = a[i].toDouble();
        }
        // Width and height must be above zero, and the right and bottom edges may not pass 1. The
        // 1e-9 allows for rounding when two decimal fractions that should add up to 1 come out
        // slightly above it. For example, [0.5, 0, 0.6, 1] is refused because 0.5 + 0.6 is 1.1.
        ok = ok && v[2] > 0 && v[3] > 0 && v[0] + v[2] <= 1 + 1e-9 && v[1] + v[3] <= 1 + 1e-9;
        if (!ok)
            return fail(QStringLiteral("\"showArea\" must be [left, top, width, height], fractions of the view "
                                       "that lie inside it"));
        c.showArea = QRectF(v[0], v[1], v[2], v[3]);
    }
    if (root.contains("size")) {
        const QJsonArray a = root.value("size").toArray();
        bool ok = a.size() == 2;
        for (int i = 0; ok && i < 2; ++i) {
            // Comparing with floor refuses fractions: 480.5 becomes 480 and no longer matches. The
            // toInt calls below therefore convert whole numbers within range and lose nothing.
            const double v = a[i].toDouble(-1);
            ok = a[i].isDouble() && v == std::floor(v) && v >= 1 && v <= kMaxViewSide;
        }
        if (!ok)
            return fail(QStringLiteral("\"size\" must be [width, height] of the view in pixels, each 1..%1")
                            .arg(kMaxViewSide));
        c.size = QSize(a[0].toInt(), a[1].toInt());
    }
    *out = std::move(c);
    return true;
}

bool Composition::load(const QString& path, Composition* out, QString* error)
{
    auto refuse = [&](const QString& why) {
        *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    };
    // Without O_NONBLOCK a FIFO would hold open() until a writer comes; the
    // type is checked on what was opened, so nothing swaps in between.
    const QByteArray name = QFile::encodeName(path);
    // O_CLOEXEC keeps the descriptor out of programs started by exec, and O_NOCTTY keeps a
    // terminal named by the path from becoming the controlling one.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return refuse(QStringLiteral("cannot read: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    // Closes the descriptor on every return below. The messages are built from errno before this
    // destructor runs, so close() cannot change the reported reason.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return refuse(QStringLiteral("cannot read: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    // A pipe, device or socket may never end: a composition is a file.
    if (S_ISDIR(st.st_mode)) return refuse(QStringLiteral("is a folder, not a composition file"));
    if (!S_ISREG(st.st_mode))
        return refuse(QStringLiteral("is no regular file (a pipe, device or socket), not a composition file"));
    const QString tooLarge = QStringLiteral("too large for a composition (at most %1 MiB)").arg(kMaxBytes >> 20);
    // Refuses a file already over the limit before any of it is read.
    if (st.st_size > kMaxBytes) return refuse(tooLarge);
    // Read to the end, at most one byte beyond the limit: the file may grow.
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal that interrupts the read before any data arrives is no error, so the read is
        // tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refuse(QStringLiteral("cannot read: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        if (n == 0) break;
        bytes.append(buffer, n);
        if (bytes.size() > kMaxBytes) return refuse(tooLarge);
    }
    // The path serves as the file name, so parse errors begin the same way as the read errors
    // above.
    return parse(bytes, path, out, error);
}

}  // namespace velmhost
