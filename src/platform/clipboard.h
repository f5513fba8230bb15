#pragma once

#include <QString>

namespace mirvalo {

// The system clipboard, text only. Keys and links go here and nowhere else (never a log).
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;
};

// The desktop's clipboard (needs a QGuiApplication).
class SystemClipboard final : public Clipboard {
public:
    void setText(const QString& text) override;
    QString text() const override;
};

// A clipboard of its own, for tests and screenshots.
class MemoryClipboard final : public Clipboard {
public:
    void setText(const QString& text) override { _text = text; }
    QString text() const override { return _text; }

private:
    QString _text;
};

} // namespace mirvalo
