// Placeholder until the front end is built: its manager and the credits roll.
#pragma once

class CFrontEnd_Manager {};
class CGameCredits {};
