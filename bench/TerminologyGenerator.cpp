#include "bench/TerminologyGenerator.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

namespace bench {

namespace {

// Characters common in reaction names, grouped by the initial of their pinyin.
struct InitialGroup
{
    char initial;
    // Every group holds exactly ten characters, and below picks one of them by index.
    std::array<std::string_view, 10> characters;
};

constexpr std::array<InitialGroup, 23> groups{{
    {'A', {"阿", "安", "按", "暗", "凹", "癌", "艾", "氨", "昂", "岸"}},
    {'B', {"白", "斑", "包", "薄", "背", "鼻", "闭", "便", "病", "部"}},
    {'C', {"擦", "苍", "出", "充", "抽", "痴", "齿", "喘", "疮", "刺"}},
    {'D', {"大", "胆", "蛋", "低", "癫", "淀", "动", "毒", "端", "多"}},
    {'E', {"额", "恶", "儿", "耳", "二", "鹅", "扼", "腭", "厄", "尔"}},
    {'F', {"发", "乏", "反", "肺", "分", "粉", "风", "浮", "复", "腹"}},
    {'G', {"肝", "感", "高", "骨", "关", "过", "光", "固", "功", "宫"}},
    {'H', {"红", "喉", "呼", "滑", "化", "坏", "黄", "昏", "活", "核"}},
    {'J', {"肌", "急", "脊", "加", "甲", "间", "睑", "焦", "角", "静"}},
    {'K', {"咳", "渴", "口", "溃", "抗", "克", "空", "扩", "髋", "眶"}},
    {'L', {"拉", "泪", "冷", "力", "淋", "流", "颅", "卵", "路", "率"}},
    {'M', {"麻", "脉", "慢", "毛", "梅", "蒙", "迷", "面", "敏", "膜"}},
    {'N', {"内", "脑", "尿", "凝", "浓", "脓", "女", "粘", "逆", "年"}},
    {'O', {"呕", "偶", "欧", "殴", "藕", "沤", "鸥", "瓯", "怄", "讴"}},
    {'P', {"排", "膀", "泡", "疲", "皮", "贫", "平", "破", "葡", "谱"}},
    {'Q', {"气", "前", "腔", "切", "青", "缺", "全", "器", "躯", "丘"}},
    {'R', {"热", "人", "妊", "溶", "乳", "软", "弱", "日", "肉", "润"}},
    {'S', {"塞", "色", "上", "神", "肾", "失", "视", "水", "酸", "随"}},
    {'T', {"胎", "痰", "糖", "特", "疼", "体", "听", "头", "秃", "吞"}},
    {'W', {"外", "晚", "网", "胃", "萎", "温", "纹", "无", "物", "误"}},
    {'X', {"膝", "细", "下", "先", "血", "心", "性", "胸", "虚", "癣"}},
    {'Y', {"牙", "炎", "眼", "痒", "药", "液", "异", "抑", "阴", "瘀"}},
    {'Z', {"杂", "脏", "躁", "增", "障", "支", "脂", "肿", "综", "紫"}},
}};

constexpr std::array<std::string_view, 48> englishWords{
    "ABDOMINAL", "PAIN",      "RASH",       "ABORTION",  "BLOOD",       "PRESSURE",  "DECREASED", "INCREASED",
    "HEPATIC",   "FAILURE",   "RENAL",      "CARDIAC",   "ARREST",      "SKIN",      "DISORDER",  "NAUSEA",
    "VOMITING",  "HEADACHE",  "DIZZINESS",  "FEVER",     "OEDEMA",      "PERIPHERAL", "NERVOUS",  "SYSTEM",
    "ACUTE",     "CHRONIC",   "SYNDROME",   "REACTION",  "ALLERGIC",    "ANAEMIA",   "BONE",      "MARROW",
    "DEPRESSION", "VISION",   "ABNORMAL",   "HEARING",   "LOSS",        "MUSCLE",    "WEAKNESS",  "THREATENED",
    "MISSED",    "ENLARGED",  "INFECTION",  "BACTERIAL", "VIRAL",       "HAEMORRHAGE", "GASTRIC", "ULCER"};

std::string fourDigits(int code)
{
    char text[8];
    // code % 10000 keeps at most four digits and %04d pads them, so 7 becomes 0007; eight bytes
    // hold the four digits and the null.
    std::snprintf(text, sizeof text, "%04d", code % 10000);
    return text;
}

} // namespace

TerminologyGenerator::TerminologyGenerator(std::uint64_t seed)
    : m_state(seed)
{
}

// splitmix64: the same sequence on every platform and compiler.
std::uint64_t TerminologyGenerator::next()
{
    // The state grows by a fixed odd constant on each call, and the shifts and multiplies then
    // scramble it; unsigned arithmetic wraps modulo 2^64.
    std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

int TerminologyGenerator::below(int bound)
{
    // bound must be positive; the result lies in 0 to bound - 1.
    return static_cast<int>(next() % static_cast<std::uint64_t>(bound));
}

std::vector<jet::Table> TerminologyGenerator::generate(TerminologySize size)
{
    using jet::Column;
    jet::Table classes{{"LJXT", {Column::text("SID", 4), Column::text("NAME", 100), Column::text("ENAME", 100)}}, {}};
    std::vector<std::string> classCodes;
    // Spread the codes over 0001..9999 so that they keep four digits.
    const int step = 9999 / (size.classes + 1);
    for (int i = 0; i < size.classes; ++i) {
        std::string code = fourDigits((i + 1) * step);
        classCodes.push_back(code);
        std::string name;
        // A class name has 3 to 8 random characters, then the fixed suffix.
        const int length = 3 + below(6);
        for (int k = 0; k < length; ++k) {
            const InitialGroup &group = groups[std::size_t(below(int(groups.size())))];
            name += group.characters[std::size_t(below(int(group.characters.size())))];
        }
        name += "损害";
        std::string english;
        // Two to four English words, followed by DISORDERS.
        const int words = 2 + below(3);
        for (int k = 0; k < words; ++k) {
            if (k > 0)
                english += ' ';
            english += englishWords[std::size_t(below(int(englishWords.size())))];
        }
        english += " DISORDERS";
        classes.rows.push_back({code, name, english});
    }

    jet::Table reactions{{"WHOART",
                          {Column::text("TID", 4), Column::text("PY", 50), Column::text("NAME", 100),
                           Column::text("ENAME", 100), Column::text("SID1", 4), Column::text("SID2", 4),
                           Column::text("SID3", 4)}},
                         {}};
    reactions.rows.reserve(std::size_t(size.reactions));
    for (int i = 0; i < size.reactions; ++i) {
        std::string pinyin;
        std::string name;
        // Two to six characters; each one adds its group's initial to PY and a character to NAME,
        // so PY has as many letters as NAME has characters.
        const int length = 2 + below(5);
        for (int k = 0; k < length; ++k) {
            const InitialGroup &group = groups[std::size_t(below(int(groups.size())))];
            pinyin += group.initial;
            name += group.characters[std::size_t(below(int(group.characters.size())))];
        }
        std::string english;
        // One to four English words, joined by single spaces.
        const int words = 1 + below(4);
        for (int k = 0; k < words; ++k) {
            if (k > 0)
                english += ' ';
            english += englishWords[std::size_t(below(int(englishWords.size())))];
        }

        // TID is i + 1 in four digits; the SID columns start absent, and those past the drawn
        // count stay absent and load as NULL.
        jet::Row row{fourDigits(i + 1), pinyin, name, english, std::nullopt, std::nullopt, std::nullopt};
        // Capping at size.classes keeps distinct draws possible: with two classes at most two
        // codes are asked for, so the retry loop below can end. With no classes nothing is drawn.
        const int codes = std::min(1 + below(3), size.classes);
        for (int k = 0; k < codes; ++k) {
            std::string code;
            bool repeated = true;
            // Draws again until the code differs from the k codes already placed from SID1 on;
            // only those earlier slots are compared.
            while (repeated) {
                code = classCodes[std::size_t(below(int(classCodes.size())))];
                repeated = false;
                for (int j = 0; j < k; ++j)
                    repeated = repeated || row[std::size_t(SID1 + j)] == code;
            }
            row[std::size_t(SID1 + k)] = code;
        }
        reactions.rows.push_back(std::move(row));
    }
    // Reactions first, then classes.
    return {reactions, classes};
}

} // namespace bench
