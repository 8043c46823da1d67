#pragma once

#include <string>

/** The text of an element with many attributes, "<tag a<first>="<value>"
    a<first+1>="<value>" ...", each named once, ending with end ("/>" or
    ">"). */
inline std::string wideElement (const std::string& tag, int attributes, int first = 0, const std::string& value = "1",
                                const std::string& end = "/>")
{
    std::string text = "<" + tag;
    for (int i = first; i < first + attributes; ++i)
        text += " a" + std::to_string (i) + "=\"" + value + "\"";
    return text + end;
}
