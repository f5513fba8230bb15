#pragma once

#include <QList>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>
#include <QVariantList>

namespace mirvalo {

// A view model's notify signals, one per group of properties (every property naming that signal
// as its NOTIFY). `notify()` after any change of state emits the signals of the groups whose values
// differ from what they last showed, so a change re-evaluates only the bindings it reaches, and no
// setter has to know which groups derive from the field it sets. The first call emits every group.
class NotifyGroups {
public:
    // `owner` and the signals to follow, as `&Model::someChanged`.
    template <typename... Signal>
    explicit NotifyGroups(QObject* owner, Signal... notifiers)
        : _owner(owner) {
        track(notifiers...);
    }

    // The signals to follow, as `&Model::someChanged`.
    template <typename... Signal> void track(Signal... notifiers) {
        (_groups.append(Group{QMetaMethod::fromSignal(notifiers), {}, {}, false}), ...);
    }

    void notify() {
        const QMetaObject* meta = _owner->metaObject();
        if (meta != _resolved) {
            resolve(meta);
        }
        for (Group& group : _groups) {
            QVariantList now;
            now.reserve(group.properties.size());
            for (const QMetaProperty& property : group.properties) {
                now.append(property.read(_owner));
            }
            if (group.known && now == group.shown) {
                continue;
            }
            group.shown = std::move(now);
            group.known = true;
            group.signal.invoke(_owner, Qt::DirectConnection);
        }
    }

private:
    struct Group {
        QMetaMethod signal;
        QList<QMetaProperty> properties;
        QVariantList shown;
        bool known = false;
    };

    // The properties are looked up on the object's own (most derived) type: a base class's
    // constructor sees only the base.
    void resolve(const QMetaObject* meta) {
        _resolved = meta;
        for (Group& group : _groups) {
            group.properties.clear();
            for (int i = 0; i < meta->propertyCount(); ++i) {
                const QMetaProperty property = meta->property(i);
                if (property.hasNotifySignal() && property.notifySignal() == group.signal) {
                    group.properties.append(property);
                }
            }
            group.known = false;
        }
    }

    QObject* _owner;
    const QMetaObject* _resolved = nullptr;
    QList<Group> _groups;
};

} // namespace mirvalo
