// placeholder: the writer's command line comes with the writer
int main() { return 1; }
