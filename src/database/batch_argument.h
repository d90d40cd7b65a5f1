#pragma once

// A batch number given on a command line or in the path of a web page, for what works on a
// stored batch. The survey database holds batch numbers as Latin-1 texts and compares them exactly;
// a character beyond Latin-1 would turn into "?" on the way and name another batch, so it is
// refused, naming the character, as the import refuses it in the texts it stores.

#include <QString>

#include <string>

#include "base/result.h"
#include "text/latin1_text.h"

namespace quarvo {

inline Result<std::string, QString> batch_argument(const QString& given) {
    const QString character = first_outside_latin1(given);
    if (!character.isEmpty())
        return fail(QStringLiteral("The batch number %1 holds \"%2\", which the survey database "
                                   "cannot keep, so no survey is stored under it. Use only "
                                   "letters of Western European languages.")
                        .arg(given, character));
    return to_latin1(given);
}

}  // namespace quarvo
