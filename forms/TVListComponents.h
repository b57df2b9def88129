#pragma once
// The module's component list: components registered by name (the
// language component "VLngDefiVaruno"). The list owns its items and frees
// them from the last to the first. User-interface thread only.

#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class TVListComponents {
public:
    TVListComponents() = default;
    TVListComponents(const TVListComponents&) = delete;
    TVListComponents& operator=(const TVListComponents&) = delete;
    ~TVListComponents() { Clear(); }

    // A new empty place; the caller stores its component there with Set.
    int Add()
    {
        FItems.emplace_back();
        return static_cast<int>(FItems.size()) - 1;
    }
    void Set(int index, std::unique_ptr<QObject> item) { FItems.at(static_cast<std::size_t>(index)) = std::move(item); }
    int Count() const { return static_cast<int>(FItems.size()); }
    QObject* Items(int index) const { return FItems.at(static_cast<std::size_t>(index)).get(); }

    // The first item whose name matches, ignoring blanks around and letter case.
    QObject* ItemByName(const std::string& aName) const
    {
        const QString buscado = QString::fromStdString(aName).trimmed().toUpper();
        for (const auto& item : FItems)
            if (item && item->objectName().trimmed().toUpper() == buscado)
                return item.get();
        return nullptr;
    }
    template <class T>
    bool ItemIs(const std::string& aName) const
    {
        return qobject_cast<T*>(ItemByName(aName)) != nullptr;
    }
    template <class T>
    bool ItemIs(int aIndex) const
    {
        return aIndex >= 0 && aIndex < Count() && qobject_cast<T*>(Items(aIndex)) != nullptr;
    }

    void Clear()
    {
        while (!FItems.empty())
            FItems.pop_back();
    }

private:
    std::vector<std::unique_ptr<QObject>> FItems;
};
