#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <optional>

namespace mirvalo {

// Facts about the running process and the desktop.
class SystemInfo : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QString executableDir() const = 0;
    // The running executable's full path, with the platform's own separators.
    virtual QString executablePath() const = 0;
    virtual QString tempDir() const = 0;
    // A folder that only the system and administrators can write (see platform/protected_folder.h):
    // the only place for files that the elevated client writes and later runs or hands to the system.
    // Made on first use; empty when it cannot be made, and then nothing of that kind is written.
    virtual QString protectedDir() const = 0;
    virtual qint64 processId() const = 0;
    virtual QString environment(const QString& name) const = 0;
    // Preferred UI languages, most preferred first ("ru-RU", "en-US", …).
    virtual QStringList uiLanguages() const = 0;
    virtual QString appVersion() const = 0;
    // The build number stamped into the executable; empty when there is none.
    virtual QString buildNumber() const = 0;
    virtual bool darkTheme() const = 0;

Q_SIGNALS:
    void darkThemeChanged(bool dark);
};

// SystemInfo of the real process.
class HostSystemInfo final : public SystemInfo {
    Q_OBJECT
public:
    explicit HostSystemInfo(QObject* parent = nullptr);

    QString executableDir() const override;
    QString executablePath() const override;
    QString tempDir() const override;
    QString protectedDir() const override;
    qint64 processId() const override;
    QString environment(const QString& name) const override;
    QStringList uiLanguages() const override;
    QString appVersion() const override;
    QString buildNumber() const override;
    bool darkTheme() const override;
    // A folder of the caller's in place of the system's protected one (the demo's simulated machine).
    void useProtectedDir(const QString& dir) { _protectedDir = dir; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _dark = false;
    mutable std::optional<QString> _protectedDir;
};

// SystemInfo whose every answer a test sets.
class FakeSystemInfo final : public SystemInfo {
    Q_OBJECT
public:
    using SystemInfo::SystemInfo;

    QString executableDir() const override { return exeDir; }
    QString executablePath() const override { return exePath; }
    QString tempDir() const override { return tmpDir; }
    QString protectedDir() const override { return protDir; }
    qint64 processId() const override { return pid; }
    QString environment(const QString& name) const override { return env.value(name); }
    QStringList uiLanguages() const override { return languages; }
    QString appVersion() const override { return version; }
    QString buildNumber() const override { return build; }
    bool darkTheme() const override { return dark; }
    void setDark(bool value) {
        if (dark != value) {
            dark = value;
            Q_EMIT darkThemeChanged(value);
        }
    }

    QString exeDir;
    QString exePath;
    QString tmpDir;
    QString protDir;
    qint64 pid = 4242;
    QHash<QString, QString> env;
    QStringList languages{QStringLiteral("en-US")};
    QString version = QStringLiteral("1.0.0");
    QString build;
    bool dark = false;
};

} // namespace mirvalo
