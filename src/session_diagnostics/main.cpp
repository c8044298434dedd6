// kal-session: started by kal-launcher for every play; runs the game and records the session.
int main()
{
    return 3;
}
