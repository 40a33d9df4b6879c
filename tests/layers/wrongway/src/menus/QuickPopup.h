// Stands for the menus, above what the kit may see.
#pragma once
