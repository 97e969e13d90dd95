import type { RouteDefinition } from "@solidjs/router";
import AdminLogin from "./screens/AdminLogin";
import AdminPanel from "./screens/AdminPanel";
import AdminRegister from "./screens/AdminRegister";
import MainPage from "./screens/MainPage";
import SettingsPage from "./screens/SettingsPage";
import SetupWizard from "./screens/SetupWizard";
import SkinSelector from "./screens/SkinSelector";
import SnakeGame from "./screens/SnakeGame";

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
