/*
 * Starts the widget set, creates the main form and runs the application.
 */
#include "toolkit/application.h"
#include "uzirbolat.h"

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    Application->Initialize();
    Application->CreateForm(fzirbolat);
    Application->Run();
    return 0;
}
