// The client window and engine of the client tests, for the menu screens' tests.
#include "../client/ClientStack.cpp"
