#include "Commands.h"

int main(int argc, char** argv) { return rtavtool::RunTool(argc, argv); }
