import Placeholder from "./Placeholder";

export default function SettingsPage() {
  return <Placeholder name="SettingsPage" />;
}
