#include "FormFont.h"

QFont FormFont()
{
    // "Sans Serif" is fontconfig's sans alias; Chinese glyphs come from its CJK fallback.
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}
