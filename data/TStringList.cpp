/*
 * Keeps a list of lines and converts it to and from one text. The methods that change the lines
 * finish the change before calling changed(), so a handler already sees the new content; changed()
 * stays silent while updateCount_ is above zero.
 */
#include "data/TStringList.h"

#include "platform/Exception.h"

namespace data {

const std::string& TStringList::operator[](int index) const
{
    if (index < 0 || index >= Count())
        throw plat::EConvertError("Índice de lista fuera de rango (" + std::to_string(index) + ")");
    return lines_[static_cast<std::size_t>(index)];
}

std::string TStringList::Text() const
{
    std::string text;
    for (const std::string& line : lines_) {
        text += line;
        text += '\n';
    }
    return text;
}

void TStringList::SetText(std::string_view text)
{
    // Built apart, since text may view a string inside lines_, which must stay alive until the
    // split is done.
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A final line break adds no empty line: "a\r\n\r\nb\n" gives a, an empty line and b.
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    lines_ = std::move(lines);
    changed();
}

void TStringList::Add(std::string line)
{
    lines_.push_back(std::move(line));
    changed();
}

void TStringList::Clear()
{
    if (lines_.empty())
        return;
    lines_.clear();
    changed();
}

void TStringList::Assign(const TStringList& other)
{
    lines_ = other.lines_;
    changed();
}

void TStringList::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate does nothing.
    if (updateCount_ > 0 && --updateCount_ == 0)
        changed();
}

void TStringList::changed()
{
    if (updateCount_ == 0 && OnChange)
        OnChange();
}

}  // namespace data
