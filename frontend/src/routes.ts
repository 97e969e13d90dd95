import type { RouteDefinition } from "@solidjs/router";
import AdminLogin from "./screens/admin/AdminLogin";
import AdminPanel from "./screens/admin/AdminPanel";
import AdminRegister from "./screens/admin/AdminRegister";
import MainPage from "./screens/main/MainPage";
import SettingsPage from "./screens/settings/SettingsPage";
import SetupWizard from "./screens/setup/SetupWizard";
import SkinSelector from "./screens/skin/SkinSelector";
import SnakeGame from "./screens/snake/SnakeGame";

// Whole-path matches only: no parameters, no nesting, no catch-all.
export const routes: RouteDefinition[] = [
  { path: "/", component: MainPage },
  { path: "/setup", component: SetupWizard },
  { path: "/settings", component: SettingsPage },
  { path: "/skin-selector", component: SkinSelector },
  { path: "/login", component: AdminLogin },
  { path: "/register", component: AdminRegister },
  { path: "/admin", component: AdminPanel },
  { path: "/snake", component: SnakeGame },
];
