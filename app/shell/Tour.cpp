#include "Tour.h"

#include <QTextStream>

namespace shell {

int Tour::run()
{
    QTextStream(stderr) << "tarvelo: the tour is not available in this build\n";
    return 1;
}

} // namespace shell
