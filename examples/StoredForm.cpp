// A stored form loaded at run time: the datasets and fields of examples/Invoices.dfm are built
// from the text, moved to the database given, opened, and their rows printed.
//   example_StoredForm FORM DATABASE
#include <vcl/Classes.h>
#include <voskel/DecimalQuery.h>
#include <voskel/DecimalTable.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: example_StoredForm FORM DATABASE\n";
    return 2;
  }
  // An application registers the classes its forms may name.
  Classes::RegisterClass(TDecimalQuery::StaticClass());
  Classes::RegisterClass(TDecimalTable::StaticClass());
  Classes::RegisterClass(TDecimalField::StaticClass());
  try {
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) throw Exception(AnsiString("cannot read ") + argv[1]);
    std::unique_ptr<Classes::TComponent> form(ReadComponentText(AnsiString(text.str()), nullptr));
    auto* invoices = dynamic_cast<TDecimalQuery*>(form.get());
    if (!invoices) throw Exception("the form is not a TDecimalQuery");
    invoices->SetDatabaseName(argv[2]);
    invoices->Open();
    for (; !invoices->GetEof(); invoices->Next()) {
      for (int i = 0; i < invoices->GetFieldCount(); ++i)
        std::cout << (i ? " | " : "")
                  << invoices->GetFields()->GetField(i)->GetDisplayText().c_str();
      std::cout << "\n";
    }
  } catch (const Exception& e) {
    std::cerr << "example_StoredForm: " << e.what() << "\n";
    return 1;
  }
}
