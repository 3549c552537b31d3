#include "toolkit/application.h"
#include "uzirbolat.h"

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    if (!Application->Initialize())
        return 1;
    Application->CreateForm(fzirbolat);
    Application->Run();
    return 0;
}
