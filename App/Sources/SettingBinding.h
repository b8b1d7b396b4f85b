#pragma once

#include "AppModel.h"

#include "QuillmereCore/Settings.h"

#include <functional>
#include <utility>

namespace quillmere {

// One control of the settings window bound both ways to one value of the
// settings record: reading gives the value in the model's current record,
// writing hands the model an edit that stores it, which the model saves and
// publishes only when it changed something.
template <typename Value>
class SettingBinding {
public:
    using Read = std::function<Value(const Settings&)>;
    // Stores a value into the record being edited; a writer of a ranged
    // field clamps.
    using Write = std::function<void(Settings&, Value)>;

    SettingBinding(AppModel& model, Read read, Write write)
        : m_model(&model)
        , m_read(std::move(read))
        , m_write(std::move(write))
    {
    }

    Value get() const { return m_read(m_model->settings()); }
    void set(Value value) const
    {
        m_model->update([this, &value](Settings& settings) { m_write(settings, value); });
    }

private:
    AppModel* m_model;
    Read m_read;
    Write m_write;
};

template <typename Value>
SettingBinding<Value> setting(AppModel& model, typename SettingBinding<Value>::Read read,
                              typename SettingBinding<Value>::Write write)
{
    return SettingBinding<Value>(model, std::move(read), std::move(write));
}

} // namespace quillmere
