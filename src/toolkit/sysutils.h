/*
 * Turns an int into decimal text, such as -5 into "-5".
 */
#pragma once

#include <QString>

inline QString IntToStr(int Value)
{
    return QString::number(Value);
}
