// The client window stack of the client tests, shared with the screens' tests.
#include "../client/ClientStack.cpp"
