#pragma once
// A list of text lines with a change notification, the way a dataset's SQL
// is kept. Text() ends every line with "\n"; SetText() splits at "\r\n",
// "\n" or "\r". OnChange fires after every change made outside a
// BeginUpdate/EndUpdate bracket, and once when the outermost bracket ends.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace data {

class TStringList {
public:
    TStringList() = default;
    explicit TStringList(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    int Count() const { return static_cast<int>(lines_.size()); }
    const std::string& operator[](int index) const;  // raises EConvertError out of range
    const std::vector<std::string>& Lines() const { return lines_; }

    std::string Text() const;
    void SetText(std::string_view text);
    void Add(std::string line);
    void Clear();
    // Takes the other list's lines (not its handler).
    void Assign(const TStringList& other);

    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();

    std::function<void()> OnChange;

private:
    void changed();

    std::vector<std::string> lines_;
    int updateCount_ = 0;
};

}  // namespace data
