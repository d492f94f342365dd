// Components in text form: the reader that builds a component tree and the writer.
#include "vcl/Classes.h"

namespace Classes {

TComponent* ReadComponentText(const AnsiString&, TComponent*) {
  throw EReadError("Reading components in text form is not available yet");
}

AnsiString WriteComponentText(const TComponent*) {
  throw EWriteError("Writing components in text form is not available yet");
}

}  // namespace Classes
