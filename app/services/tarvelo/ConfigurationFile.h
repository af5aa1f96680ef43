#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QSettings;

namespace services::tarvelo {

// Finds and reads the app's configuration file (INI): the path given by --config FILE,
// else the TARVELO_CONFIG environment variable, else the standard per-user location.
class ConfigurationFile
{
public:
    // Chooses the file from the command line and the environment and reads it.
    static void load(const QStringList &arguments);
    // Reads the file at this path (tests).
    static void loadFile(const QString &path);

    [[nodiscard]] static QString path();
    // The value of a top-level key; a null QString when the file does not set it.
    [[nodiscard]] static QString value(const QString &key);
    [[nodiscard]] static bool contains(const QString &key);

    [[nodiscard]] static QString locate(const QStringList &arguments);

private:
    static QString &currentPath();
    static std::unique_ptr<QSettings> &settings();
};

} // namespace services::tarvelo
