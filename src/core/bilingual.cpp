#include "bilingual.h"

#include <vector>

const char *Bilingual::chosen() const {
    return in(uiLanguageFromEnvironment());
}

std::string Bilingual::filled(std::initializer_list<std::string_view> pieces) const {
    const std::vector<std::string_view> values(pieces);
    const std::string_view text = chosen();
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const std::size_t index = std::size_t(text[i + 1] - '1');
            if (index < values.size()) {
                result += values[index];
                ++i;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}
