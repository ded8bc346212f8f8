#pragma once
#include <string>

class Util {
public:
    // A coin amount as short text: below 1000 as it is, then "1.2K", "15.5K", "1.9M";
    // the fraction is cut, never rounded.
    static std::string ShortNum(int num);
};
